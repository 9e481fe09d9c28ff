#pragma once

#include "remote/archive_unpacker.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace folio::remote {

// Unpacks an archive on its own thread while its bytes are still arriving, so that unpacking
// overlaps the download. The destination is a temporary folder: nothing counts until the caller
// has verified the whole archive's hash.
class StreamUnpacker {
public:
    using Chunk = std::vector<char>;

    StreamUnpacker(std::filesystem::path destination, UnpackLimits limits,
                   const std::atomic<bool>* cancel, std::function<void(Chunk)> recycle);
    ~StreamUnpacker(); // abandons and waits
    StreamUnpacker(const StreamUnpacker&) = delete;
    StreamUnpacker& operator=(const StreamUnpacker&) = delete;

    // Waits while much is still unread, unless the unpacker has already stopped.
    void Push(Chunk chunk);
    UnpackResult Finish(); // no more data; waits for the outcome
    void Abandon();

private:
    bool Next(const void** data, size_t* size);

    std::filesystem::path destination;
    UnpackLimits limits;
    const std::atomic<bool>* cancel;
    std::function<void(Chunk)> recycle;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Chunk> pending;
    size_t pendingBytes = 0;
    Chunk current;
    bool ended = false;
    bool abandoned = false;
    bool stopped = false;
    UnpackResult result;
    std::thread thread;
};

} // namespace folio::remote
