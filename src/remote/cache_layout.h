#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace folio::remote {

// Where the cache keeps things. Entries appear only by rename, so a killed process never leaves
// a half-written one under a final name.
struct CacheLayout {
    std::filesystem::path root;

    std::filesystem::path Catalog(const std::string& catalogUrl) const;
    std::filesystem::path Package(const std::string& sha256) const;
    std::filesystem::path
    PackageRecord(const std::string& sha256) const; // key, catalogue, last use
    std::filesystem::path CatalogValidator(const std::string& catalogUrl) const; // its ETag
    std::filesystem::path Partial(const std::string& sha256) const;
    std::filesystem::path PartialInfo(const std::string& sha256) const;
    std::filesystem::path Unpacked(const std::string& sha256) const;
    std::filesystem::path TemporaryFolder(const std::string& sha256) const; // unique per call
    std::filesystem::path PackageLock(const std::string& sha256) const; // held while it is fetched
    std::filesystem::path IndexLock() const; // held while records, catalogues or eviction change
};

std::filesystem::path DefaultCacheDir();

// Bytes an unprivileged writer may still put on the file system holding `path` (or its nearest
// existing parent); nullopt when it cannot be asked.
std::optional<uint64_t> FreeBytes(const std::filesystem::path& path);
// "no space left on the device: the package needs N MB, M MB are free"
std::string NoSpaceText(uint64_t neededBytes, const std::filesystem::path& where);

// Removes temporary unpack folders left by processes that no longer run.
void SweepAbandonedFolders(const CacheLayout& layout);

// Writes through a temporary file and a rename. Returns an error text, empty on success.
std::string WriteFileAtomically(const std::filesystem::path& path, const std::string& content);
// Regular files only: a FIFO or device in the way never blocks the reader.
bool ReadWholeFile(const std::filesystem::path& path, std::string& content, size_t maxBytes);
// A read-only descriptor of a regular file, or -1 with `error` set.
int OpenRegularFile(const std::filesystem::path& path, std::string* error);

} // namespace folio::remote
