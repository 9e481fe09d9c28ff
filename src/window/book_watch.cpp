/*
 * Collects inotify events for a folder tree and boils them down to one yes or no. `Start` opens
 * the descriptor and adds the watches; `Changed` then drains the queue at each call and adds
 * watches for folders that appeared meanwhile. The destructor closes the descriptor, also after a
 * `Start` that failed halfway.
 */
#include "window/book_watch.h"

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace folio::window {

namespace {

constexpr uint32_t kEvents =
    IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr int kMaxFolders = 4096;

} // namespace

BookWatch::~BookWatch() {
    if (fd >= 0)
        close(fd);
}

bool BookWatch::Start(const std::filesystem::path& folder, std::string& error) {
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot watch files: ") + std::strerror(errno);
        return false;
    }
    root = folder;
    if (inotify_add_watch(fd, folder.c_str(), kEvents) < 0) {
        error = "cannot watch " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    WatchTree(folder);
    return true;
}

// Links are not followed: the watch stays inside the book folder.
void BookWatch::WatchTree(const std::filesystem::path& folder) {
    std::error_code ec;
    int folders = 0;
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        // Folders past the 4096th get no watch.
        if (it->is_directory(ec) && !it->is_symlink(ec) && ++folders <= kMaxFolders)
            inotify_add_watch(fd, it->path().c_str(), kEvents);
    }
}

bool BookWatch::Changed() {
    if (fd < 0)
        return false;
    bool changed = false, newFolder = false;
    // The descriptor does not block, so an empty queue makes `read` return -1 and ends the loop.
    for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) {
        changed = true;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            inotify_event e;
            std::memcpy(&e, buffer.data() + at, sizeof e);
            if ((e.mask & IN_ISDIR) && (e.mask & (IN_CREATE | IN_MOVED_TO)))
                newFolder = true;
            // Records vary in length: the header is followed by `len` bytes of name.
            at += ssize_t(sizeof(inotify_event) + e.len);
        }
    }
    if (newFolder)
        WatchTree(root); // watches already held are kept as they are
    return changed;
}

} // namespace folio::window
