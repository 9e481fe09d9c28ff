/*
 * Unpacks tar and zip archives into a folder, and packs a folder into a gzip-compressed tar. The
 * two unpacking entry points differ only in where the bytes come from; both hand an opened reader
 * to one loop that checks each entry and then writes it. One result object travels through that
 * loop, so the byte and entry counts run across the whole archive. Helpers return an error text,
 * empty for success, and the first non-empty one ends the work without removing what was already
 * written.
 */
#include "remote/archive_unpacker.h"

#include "remote/safe_path.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace folio::remote {
namespace {

namespace fs = std::filesystem;
using ReadHandle = std::unique_ptr<archive, decltype(&archive_read_free)>;
using WriteHandle = std::unique_ptr<archive, decltype(&archive_write_free)>;

// 256 KiB, or 262144 bytes. Reads of the archive file, copies out of entries and reads while
// packing share this size, and it also sets how often cancellation is polled.
constexpr size_t kBlockSize = 256 * 1024;

// libarchive leaves the message unset for some failures (a stream cut short in its first block).
std::string ErrorText(archive* handle) {
    const char* text = archive_error_string(handle);
    return text != nullptr ? text : "unreadable data";
}

// Takes the result by value and changes only `ok` and `error`, so the counts reached so far and
// `noSpace` still get to the caller.
UnpackResult Fail(UnpackResult result, std::string error) {
    result.ok = false;
    result.error = std::move(error);
    return result;
}

// Returns the rest of a sentence that the caller starts with the entry's name, or an empty string
// for a regular file or folder. The hard link test comes first because such an entry can carry the
// file type of a regular file and would pass the switch.
std::string EntryKindProblem(archive_entry* entry) {
    if (archive_entry_hardlink(entry) != nullptr) {
        return "is a hard link";
    }
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
    case AE_IFDIR:
        return {};
    case AE_IFLNK:
        return "is a symbolic link";
    default:
        return "is a special file";
    }
}

// Refuses to walk through anything but real folders, so nothing escapes the destination.
std::string MakeParents(const fs::path& root, const std::string& relative) {
    // For "a/b/c.txt" this checks or creates `root/a`, then `root/a/b`, and leaves the last part
    // to the caller. A name without a folder, such as "c.txt", has an empty parent and the loop
    // does nothing.
    fs::path current = root;
    fs::path parent = fs::path(relative).parent_path();
    for (const auto& part : parent) {
        current /= part;
        std::error_code error;
        // `symlink_status` looks at the link itself; plain `status` would follow it and report a
        // link to a folder as a folder.
        auto status = fs::symlink_status(current, error);
        if (status.type() == fs::file_type::not_found) {
            if (!fs::create_directory(current, error)) {
                return "cannot create " + current.string() + ": " + error.message();
            }
        } else if (status.type() != fs::file_type::directory) {
            return relative + ": a parent is not a folder";
        }
    }
    return {};
}

std::string CopyEntryData(archive* reader, int fd, const std::string& name, uint64_t& total,
                          uint64_t maxBytes, const std::atomic<bool>* cancel, bool& noSpace) {
    std::vector<char> buffer(kBlockSize);
    for (;;) {
        // Polled before each block, so a cancel in the middle of a large file takes effect within
        // one block. A null pointer means the unpack cannot be cancelled.
        if (cancel != nullptr && cancel->load()) {
            return "unpacking cancelled";
        }
        la_ssize_t got = archive_read_data(reader, buffer.data(), buffer.size());
        if (got < 0) {
            return name + ": " + ErrorText(reader);
        }
        if (got == 0) {
            return {};
        }
        // `total` is the archive-wide count, and it grows before the block is written. With a
        // limit of 1000 and 900 counted, a block of 200 gives 1100 and is refused unwritten;
        // reaching exactly 1000 is allowed.
        total += static_cast<uint64_t>(got);
        if (total > maxBytes) {
            return "archive unpacks beyond " + std::to_string(maxBytes) + " bytes";
        }
        // `write` may accept only part of a block, so the loop carries on from `done` until the
        // whole block is out.
        for (la_ssize_t done = 0; done < got;) {
            ssize_t wrote = write(fd, buffer.data() + done, static_cast<size_t>(got - done));
            if (wrote < 0) {
                noSpace = errno == ENOSPC;
                return name + ": write failed: " + std::strerror(errno);
            }
            done += wrote;
        }
    }
}

std::string ExtractFile(archive* reader, const fs::path& target, const std::string& name,
                        UnpackResult& result, uint64_t maxBytes, const std::atomic<bool>* cancel) {
    // `O_EXCL` makes an existing target an error instead of overwriting it. As the destination
    // starts empty, a target that exists came from an earlier entry, hence the "appears twice"
    // message below.
    int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        result.noSpace = errno == ENOSPC;
        return name + (errno == EEXIST ? ": appears twice in the archive"
                                       : std::string(": cannot create: ") + std::strerror(errno));
    }
    std::string error =
        CopyEntryData(reader, fd, name, result.bytes, maxBytes, cancel, result.noSpace);
    // `close` stands first in the condition so that it runs even after a failed copy. It can
    // report a delayed write error, which counts only when the copy gave none, so the first cause
    // is kept.
    if (close(fd) != 0 && error.empty()) {
        result.noSpace = errno == ENOSPC;
        error = name + ": close failed: " + std::strerror(errno);
    }
    return error;
}

// The name, kind and declared size are checked before anything touches the disk, so an entry
// refused for one of these leaves not even its parent folders behind.
std::string ExtractEntry(archive* reader, archive_entry* entry, const fs::path& destination,
                         const UnpackLimits& limits, UnpackResult& result,
                         const std::atomic<bool>* cancel) {
    const char* rawName = archive_entry_pathname(entry);
    std::string name = rawName != nullptr ? rawName : "";
    auto safe = SafeRelativePath(name);
    if (!safe) {
        return "archive entry \"" + name + "\" is absolute, climbs out with .., or is empty";
    }
    if (auto problem = EntryKindProblem(entry); !problem.empty()) {
        return "archive entry " + *safe + " " + problem;
    }
    // Stops early on the declared size: with 900 bytes counted and a limit of 1000, an entry
    // declaring 200 fails before its file is created. The size can be missing, so `CopyEntryData`
    // still counts the real bytes.
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0 &&
        result.bytes + static_cast<uint64_t>(archive_entry_size(entry)) > limits.maxBytes) {
        return "archive unpacks beyond " + std::to_string(limits.maxBytes) + " bytes";
    }
    if (auto error = MakeParents(destination, *safe); !error.empty()) {
        return error;
    }
    fs::path target = destination / *safe;
    if (archive_entry_filetype(entry) == AE_IFDIR) {
        std::error_code error;
        auto status = fs::symlink_status(target, error);
        // A folder that already exists is accepted, since an earlier entry inside it may have made
        // `MakeParents` create it. When it is missing, `create_directory` overwrites `error`, so
        // the return below reports the creation and not the failed look-up.
        if (status.type() == fs::file_type::not_found) {
            fs::create_directory(target, error);
        } else if (status.type() != fs::file_type::directory) {
            return "archive entry " + *safe + " is both a file and a folder";
        }
        return error ? *safe + ": " + error.message() : std::string();
    }
    return ExtractFile(reader, target, *safe, result, limits.maxBytes, cancel);
}

} // namespace

namespace {

// Accepts whatever compression libarchive supports, but only tar and zip as formats. The handle's
// deleter frees the reader on every return path.
ReadHandle NewReader() {
    ReadHandle reader(archive_read_new(), &archive_read_free);
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_read_support_format_zip(reader.get());
    return reader;
}

UnpackResult ExtractAll(archive* reader, const fs::path& destination, const UnpackLimits& limits,
                        const std::atomic<bool>* cancel) {
    UnpackResult result;
    for (;;) {
        archive_entry* entry = nullptr;
        int status = archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF) {
            break;
        }
        // A warning still yields a usable entry, so it passes; other statuses end the unpack.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
            return Fail(result, "the package archive is damaged: " + ErrorText(reader));
        }
        // Counts before comparing: with a limit of 3, the fourth header makes 4 and fails before
        // that entry is extracted.
        if (++result.entries > limits.maxEntries) {
            return Fail(result,
                        "archive has more than " + std::to_string(limits.maxEntries) + " entries");
        }
        auto error = ExtractEntry(reader, entry, destination, limits, result, cancel);
        if (!error.empty()) {
            return Fail(result, error);
        }
    }
    // Input that ends without a single entry counts as a failure, even if it is a well-formed
    // archive with no members.
    if (result.entries == 0) {
        return Fail(result, "the package archive is empty or not an archive");
    }
    result.ok = true;
    return result;
}

// Adapts the caller's source to libarchive's read callback, where 0 means the end of the data and
// a negative value an error. The message is set by hand so that `ErrorText` has something to
// report.
la_ssize_t ReadFromSource(archive* reader, void* user, const void** buffer) {
    auto& source = *static_cast<const ArchiveSource*>(user);
    size_t size = 0;
    if (!source(buffer, &size)) {
        archive_set_error(reader, ECANCELED, "the package stream was abandoned");
        return -1;
    }
    return static_cast<la_ssize_t>(size);
}

} // namespace

UnpackResult UnpackArchive(const fs::path& archivePath, const fs::path& destination,
                           const UnpackLimits& limits, const std::atomic<bool>* cancel) {
    ReadHandle reader = NewReader();
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), kBlockSize) != ARCHIVE_OK) {
        UnpackResult result;
        return Fail(result, "cannot open the package archive: " + ErrorText(reader.get()));
    }
    return ExtractAll(reader.get(), destination, limits, cancel);
}

UnpackResult UnpackStream(const ArchiveSource& source, const fs::path& destination,
                          const UnpackLimits& limits, const std::atomic<bool>* cancel) {
    ReadHandle reader = NewReader();
    // The cast only fits libarchive's `void*` parameter; `ReadFromSource` turns it back to const.
    // The reader keeps a pointer to `source`, not a copy, and is freed before this function
    // returns.
    if (archive_read_open(reader.get(), const_cast<ArchiveSource*>(&source), nullptr,
                          &ReadFromSource, nullptr) != ARCHIVE_OK) {
        UnpackResult result;
        return Fail(result, "cannot read the package archive: " + ErrorText(reader.get()));
    }
    return ExtractAll(reader.get(), destination, limits, cancel);
}

namespace {

// Fixed permissions and a zero modification time keep the source files' own values out of the
// archive, so equal contents pack alike. The size must be set before the header is written,
// because a tar header precedes its data.
std::string AddToArchive(archive* writer, const fs::path& file, const std::string& name,
                         bool folder) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                        &archive_entry_free);
    archive_entry_set_pathname(entry.get(), name.c_str());
    archive_entry_set_filetype(entry.get(), folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry.get(), folder ? 0755 : 0644);
    archive_entry_set_mtime(entry.get(), 0, 0);
    uint64_t size = folder ? 0 : fs::file_size(file);
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(size));
    if (archive_write_header(writer, entry.get()) != ARCHIVE_OK) {
        return name + ": " + ErrorText(writer);
    }
    if (folder) {
        return {};
    }
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return file.string() + ": " + std::strerror(errno);
    }
    std::vector<char> buffer(kBlockSize);
    std::string error;
    // Ends at a read of 0, the end of the file. A failed read or archive write breaks out instead
    // of returning, so the descriptor is still closed.
    for (ssize_t got; (got = read(fd, buffer.data(), buffer.size())) != 0;) {
        if (got < 0 || archive_write_data(writer, buffer.data(), static_cast<size_t>(got)) < 0) {
            error = file.string() + ": read or archive write failed";
            break;
        }
    }
    close(fd);
    return error;
}

} // namespace

std::string WriteTarGz(const fs::path& source, const fs::path& archivePath) {
    std::vector<fs::path> members;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(source, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // Looks at the entry without following it, so a symbolic link is refused even when it
        // points to a regular file.
        auto type = it->symlink_status().type();
        if (type != fs::file_type::regular && type != fs::file_type::directory) {
            return it->path().string() + ": only regular files and folders can be packed";
        }
        members.push_back(it->path());
    }
    // Catches both a source that could not be opened and a walk that broke off midway, so a
    // partial listing is never packed.
    if (error) {
        return source.string() + ": " + error.message();
    }
    // Directory iteration has no set order, so sorting is needed for a reproducible archive. It
    // also puts a folder before its contents: "a" comes before "a/b".
    std::sort(members.begin(), members.end());
    WriteHandle writer(archive_write_new(), &archive_write_free);
    archive_write_set_format_pax_restricted(writer.get());
    archive_write_add_filter_gzip(writer.get());
    // A null value switches the option off, which keeps the packing time out of the gzip header.
    archive_write_set_filter_option(writer.get(), "gzip", "timestamp", nullptr);
    if (archive_write_open_filename(writer.get(), archivePath.c_str()) != ARCHIVE_OK) {
        return archivePath.string() + ": " + ErrorText(writer.get());
    }
    for (const auto& member : members) {
        std::string name = member.lexically_relative(source).generic_string();
        if (auto problem = AddToArchive(writer.get(), member, name, fs::is_directory(member));
            !problem.empty()) {
            return problem;
        }
    }
    // Closing writes out the remaining data, so it can still fail. It is done explicitly because
    // the handle's deleter would drop that error.
    if (archive_write_close(writer.get()) != ARCHIVE_OK) {
        return archivePath.string() + ": " + ErrorText(writer.get());
    }
    return {};
}

} // namespace folio::remote
