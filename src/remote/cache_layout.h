#pragma once

#include <filesystem>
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
};

std::filesystem::path DefaultCacheDir();

// Removes temporary unpack folders left by processes that no longer run.
void SweepAbandonedFolders(const CacheLayout& layout);

// Writes through a temporary file and a rename. Returns an error text, empty on success.
std::string WriteFileAtomically(const std::filesystem::path& path, const std::string& content);
// Regular files only: a FIFO or device in the way never blocks the reader.
bool ReadWholeFile(const std::filesystem::path& path, std::string& content, size_t maxBytes);
// A read-only descriptor of a regular file, or -1 with `error` set.
int OpenRegularFile(const std::filesystem::path& path, std::string* error);

} // namespace folio::remote
