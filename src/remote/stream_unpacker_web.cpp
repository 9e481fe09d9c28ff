#include "remote/stream_unpacker.h"

namespace folio::remote {

// Without a thread to block in libarchive's read callback, the archive's blocks are kept as they
// arrive and unpacked in one pass once the last one is in (still before the hash decides).
StreamUnpacker::StreamUnpacker(std::filesystem::path destination, UnpackLimits limits,
                               const std::atomic<bool>* cancel, std::function<void(Chunk)> recycle)
    : destination(std::move(destination)), limits(limits), cancel(cancel),
      recycle(std::move(recycle)) {}

StreamUnpacker::~StreamUnpacker() {
    Abandon();
}

void StreamUnpacker::Push(Chunk chunk) {
    if (abandoned) {
        recycle(std::move(chunk));
        return;
    }
    pendingBytes += chunk.size();
    pending.push_back(std::move(chunk));
}

UnpackResult StreamUnpacker::Finish() {
    ended = true;
    ArchiveSource source = [this](const void** data, size_t* size) { return Next(data, size); };
    result = UnpackStream(source, destination, limits, cancel);
    stopped = true;
    Abandon();
    return result;
}

void StreamUnpacker::Abandon() {
    abandoned = true;
    if (!current.empty()) {
        recycle(std::move(current));
        current.clear();
    }
    for (auto& chunk : pending) {
        recycle(std::move(chunk));
    }
    pending.clear();
    pendingBytes = 0;
}

bool StreamUnpacker::Next(const void** data, size_t* size) {
    if (!current.empty()) {
        recycle(std::move(current));
        current.clear();
    }
    if (abandoned) {
        return false;
    }
    if (!pending.empty()) {
        current = std::move(pending.front());
        pending.pop_front();
        pendingBytes -= current.size();
    }
    *data = current.data();
    *size = current.size(); // 0 once drained
    return true;
}

} // namespace folio::remote
