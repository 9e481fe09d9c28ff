/*
 * Maps hashes and catalogue URLs to paths under the cache root, and supplies the file primitives
 * the cache is built on. Writers fill a uniquely named temporary beside the target and rename it
 * into place, so readers see the old content or the new. Temporary names carry the process id,
 * which is how SweepAbandonedFolders later tells leftovers of dead processes from work in
 * progress. Reads go through OpenRegularFile, and ReadWholeFile adds a size cap on top.
 */
#include "remote/cache_layout.h"

#include "remote/sha256_stream.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace folio::remote {

namespace fs = std::filesystem;

// A URL contains slashes and has no fixed length, so the first 24 hex digits of its hash serve as
// the file name.
fs::path CacheLayout::Catalog(const std::string& catalogUrl) const {
    return root / "catalogs" /
           (Sha256Hex(catalogUrl.data(), catalogUrl.size()).substr(0, 24) + ".json");
}

fs::path CacheLayout::Package(const std::string& sha256) const {
    return root / "packages" / (sha256 + ".pkg");
}

fs::path CacheLayout::PackageRecord(const std::string& sha256) const {
    return root / "packages" / (sha256 + ".json");
}

// Derived from Catalog, so a catalogue and its validator share a stem and differ only in
// extension.
fs::path CacheLayout::CatalogValidator(const std::string& catalogUrl) const {
    fs::path path = Catalog(catalogUrl);
    path.replace_extension(".etag");
    return path;
}

fs::path CacheLayout::Partial(const std::string& sha256) const {
    return root / "partial" / (sha256 + ".part");
}

fs::path CacheLayout::PartialInfo(const std::string& sha256) const {
    return root / "partial" / (sha256 + ".json");
}

fs::path CacheLayout::Unpacked(const std::string& sha256) const {
    return root / "unpacked" / sha256;
}

// The process id separates processes and the counter separates calls within one. Being inside
// "unpacked" keeps a rename to or from the final name on one file system, and the name is no
// 64-digit hash, so ListCachedPackages skips it.
fs::path CacheLayout::TemporaryFolder(const std::string& sha256) const {
    static std::atomic<unsigned> counter{0};
    return root / "unpacked" /
           (".tmp-" + sha256.substr(0, 16) + "-" + std::to_string(getpid()) + "-" +
            std::to_string(counter++));
}

fs::path CacheLayout::PackageLock(const std::string& sha256) const {
    return root / "locks" / (sha256 + ".lock");
}

fs::path CacheLayout::IndexLock() const {
    return root / "locks" / "index.lock";
}

std::optional<uint64_t> FreeBytes(const fs::path& path) {
    fs::path probe = path;
    std::error_code error;
    // The cache folder may not exist yet, so this climbs to the nearest existing parent. The root
    // is its own parent, which ends the climb; a relative path can run out to empty and gives
    // nullopt.
    while (!probe.empty() && !fs::exists(probe, error) && probe != probe.parent_path()) {
        probe = probe.parent_path();
    }
    struct statvfs info {};
    if (probe.empty() || statvfs(probe.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // f_bavail is counted in units of f_frsize, and the cast comes first so that the product is
    // computed in 64 bits.
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

std::string NoSpaceText(uint64_t neededBytes, const fs::path& where) {
    // The need is rounded up and the free space down, so the message never understates the
    // shortage: 1048577 bytes needed reads as 2 MB, 1048575 bytes free as 0 MB.
    auto megabytes = [](uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20); };
    auto free = FreeBytes(where);
    return "no space left on the device: the package needs " + megabytes(neededBytes) + " MB, " +
           (free ? std::to_string(*free >> 20) : std::string("an unknown number of")) +
           " MB are free";
}

void SweepAbandonedFolders(const CacheLayout& layout) {
    std::error_code error;
    for (const auto& item : fs::directory_iterator(layout.root / "unpacked", error)) {
        std::string name = item.path().filename().string();
        if (name.rfind(".tmp-", 0) != 0) {
            continue;
        }
        // .tmp-<hash>-<pid>-<counter>
        auto last = name.rfind('-');
        // Parsed from the right: in .tmp-ab12-4711-3 `last` is the dash before 3 and `before` the
        // one before 4711, so the owner is 4711.
        auto before = last == std::string::npos ? std::string::npos : name.rfind('-', last - 1);
        if (before == std::string::npos) {
            continue;
        }
        pid_t owner =
            static_cast<pid_t>(std::atol(name.substr(before + 1, last - before - 1).c_str()));
        // Signal 0 only probes for the process. A live process of another user fails with EPERM,
        // so ESRCH alone counts as gone.
        if (owner > 0 && owner != getpid() && kill(owner, 0) != 0 && errno == ESRCH) {
            fs::remove_all(item.path(), error);
        }
    }
}

fs::path DefaultCacheDir() {
    // A relative XDG_CACHE_HOME is ignored, as it would move the cache with the working directory.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && *xdg == '/') {
        return fs::path(xdg) / "folio";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return fs::path(home) / ".cache" / "folio";
    }
    return fs::temp_directory_path() / "folio-cache";
}

std::string WriteFileAtomically(const fs::path& path, const std::string& content) {
    static std::atomic<unsigned> counter{0};
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    fs::path temporary = path;
    temporary += ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        // Flushing here brings out a write error, such as a full disk, before the rename can
        // replace a good file. The enclosing block closes the stream first.
        if (!out.flush()) {
            fs::remove(temporary, error);
            return "cannot write " + temporary.string();
        }
    }
    fs::rename(temporary, path, error);
    if (error) {
        fs::remove(temporary, error);
        return "cannot rename into " + path.string();
    }
    return {};
}

int OpenRegularFile(const fs::path& path, std::string* error) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (error != nullptr) {
            *error = "cannot open " + path.string() + ": " + std::strerror(errno);
        }
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        if (error != nullptr) {
            *error = path.string() + " is not a regular file";
        }
        return -1;
    }
    // Non-blocking mode was wanted only for the open, so callers get an ordinary blocking
    // descriptor.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool ReadWholeFile(const fs::path& path, std::string& content, size_t maxBytes) {
    int fd = OpenRegularFile(path, nullptr);
    if (fd < 0) {
        return false;
    }
    content.clear();
    char buffer[65536];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // The cap is checked before appending. At end of file `got` is 0 and the result is true; a
        // read error or an oversized file returns false, and `content` may then hold a partial
        // read.
        if (got <= 0 || content.size() + static_cast<size_t>(got) > maxBytes) {
            close(fd);
            return got == 0;
        }
        content.append(buffer, static_cast<size_t>(got));
    }
}

} // namespace folio::remote
