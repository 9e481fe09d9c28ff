#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace folio::remote {

struct UnpackLimits {
    uint64_t maxBytes = 2ull << 30;
    uint64_t maxEntries = 100000;
};

struct UnpackResult {
    bool ok = false;
    std::string error;
    uint64_t bytes = 0;
    uint64_t entries = 0;
    bool noSpace = false; // a write failed because the device is full
};

// Streams a tar (plain or compressed) or zip archive into `destination`, an existing empty
// folder. Only regular files and folders with relative paths inside it are accepted; anything
// else fails the whole unpack and leaves what was written for the caller to remove.
UnpackResult UnpackArchive(const std::filesystem::path& archive,
                           const std::filesystem::path& destination, const UnpackLimits& limits,
                           const std::atomic<bool>* cancel = nullptr);

// Gives the next block of archive bytes (size 0 at the end); false abandons the unpack. The
// block must stay valid until the next call.
using ArchiveSource = std::function<bool(const void** data, size_t* size)>;

// As UnpackArchive, from a stream of blocks.
UnpackResult UnpackStream(const ArchiveSource& source, const std::filesystem::path& destination,
                          const UnpackLimits& limits, const std::atomic<bool>* cancel = nullptr);

// Writes `source` (a folder of regular files and folders) as a reproducible tar.gz.
// Returns an error text, empty on success.
std::string WriteTarGz(const std::filesystem::path& source, const std::filesystem::path& archive);

} // namespace folio::remote
