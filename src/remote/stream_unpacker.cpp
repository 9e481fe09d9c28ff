/*
 * Hands archive blocks from a pushing thread to an unpacking thread through a queue guarded by one
 * mutex and one condition variable. Push adds blocks, and Next lends them one at a time to
 * UnpackStream, returning the previous block through recycle. Finish marks the end of input and
 * waits for the result, while Abandon makes Next return false.
 */
#include "remote/stream_unpacker.h"

namespace folio::remote {
namespace {

// Tested before a chunk is added, so the queue may pass 16777216 bytes by up to one chunk.
constexpr size_t kMaxPending = 16u << 20;

} // namespace

StreamUnpacker::StreamUnpacker(std::filesystem::path destination, UnpackLimits limits,
                               const std::atomic<bool>* cancel, std::function<void(Chunk)> recycle)
    : destination(std::move(destination)), limits(limits), cancel(cancel),
      recycle(std::move(recycle)) {
    thread = std::thread([this] {
        ArchiveSource source = [this](const void** data, size_t* size) { return Next(data, size); };
        UnpackResult outcome = UnpackStream(source, this->destination, this->limits, this->cancel);
        std::lock_guard lock(mutex);
        result = std::move(outcome);
        stopped = true;
        changed.notify_all();
    });
}

StreamUnpacker::~StreamUnpacker() {
    Abandon();
    thread.join();
}

void StreamUnpacker::Push(Chunk chunk) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return stopped || pendingBytes < kMaxPending; });
    if (stopped) {
        // Unlocked first, so the recycle callback runs without the mutex held.
        lock.unlock();
        recycle(std::move(chunk));
        return;
    }
    pendingBytes += chunk.size();
    pending.push_back(std::move(chunk));
    changed.notify_all();
}

UnpackResult StreamUnpacker::Finish() {
    std::unique_lock lock(mutex);
    ended = true;
    changed.notify_all();
    // The result is stored under the same lock as the flag, so it is complete once this wait ends.
    changed.wait(lock, [this] { return stopped; });
    return result;
}

void StreamUnpacker::Abandon() {
    std::lock_guard lock(mutex);
    abandoned = true;
    changed.notify_all();
}

// Unpacker thread: the previous block is done with once libarchive asks for the next.
bool StreamUnpacker::Next(const void** data, size_t* size) {
    Chunk finished;
    std::unique_lock lock(mutex);
    // The reader used this block's memory until now, so it could not be recycled earlier.
    finished.swap(current);
    changed.wait(lock, [this] { return abandoned || ended || !pending.empty(); });
    if (abandoned) {
        lock.unlock();
        recycle(std::move(finished));
        return false;
    }
    if (!pending.empty()) {
        current = std::move(pending.front());
        pending.pop_front();
        pendingBytes -= current.size();
        changed.notify_all();
    }
    lock.unlock();
    if (!finished.empty()) {
        recycle(std::move(finished));
    }
    *data = current.data();
    *size = current.size(); // 0 once ended and drained
    // True with size 0 means end of data; false means abandoned.
    return true;
}

} // namespace folio::remote
