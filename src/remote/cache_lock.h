#pragma once

#include <filesystem>

namespace folio::remote {

// An advisory lock (flock) on a file in the cache, shared by every process using it. The kernel
// drops it when its holder exits, however it exits, so a lock never outlives its writer.
class CacheLock {
public:
    CacheLock() = default;
    ~CacheLock() { Release(); }
    CacheLock(const CacheLock&) = delete;
    CacheLock& operator=(const CacheLock&) = delete;
    CacheLock(CacheLock&& other) noexcept : fd(other.fd) { other.fd = -1; }
    CacheLock& operator=(CacheLock&& other) noexcept;

    enum class Result { Acquired, Busy, Unavailable };

    // Never waits: Busy while another holder has it, Unavailable when the file cannot be made.
    Result TryAcquire(const std::filesystem::path& path);
    // Waits for it; false only when the file cannot be made.
    bool Acquire(const std::filesystem::path& path);
    void Release();
    bool Held() const { return fd >= 0; }

private:
    Result Take(const std::filesystem::path& path, bool wait);

    int fd = -1;
};

} // namespace folio::remote
