#include "remote/cache_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace folio::remote {

CacheLock& CacheLock::operator=(CacheLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd = other.fd;
        other.fd = -1;
    }
    return *this;
}

CacheLock::Result CacheLock::TryAcquire(const std::filesystem::path& path) {
    return Take(path, false);
}

bool CacheLock::Acquire(const std::filesystem::path& path) {
    return Take(path, true) == Result::Acquired;
}

// Lock files are never deleted: removing one while another process waits on it would let two
// holders lock different files of the same name.
CacheLock::Result CacheLock::Take(const std::filesystem::path& path, bool wait) {
    Release();
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    int opened = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (opened < 0) {
        return Result::Unavailable;
    }
    int result = 0;
    do {
        result = flock(opened, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        bool busy = errno == EWOULDBLOCK;
        close(opened);
        return busy ? Result::Busy : Result::Unavailable;
    }
    fd = opened;
    return Result::Acquired;
}

void CacheLock::Release() {
    if (fd >= 0) {
        close(fd); // closing the only descriptor drops the lock
        fd = -1;
    }
}

} // namespace folio::remote
