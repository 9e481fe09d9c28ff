#pragma once

#include "remote/cache_layout.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace folio::remote {

// A verified package the cache keeps: its archive, its unpacked folder, and what it was for.
struct CachedPackage {
    std::string sha256;
    std::string key;        // empty when its record is missing
    std::string catalogUrl; // the catalogue that named it
    int64_t lastUsed = 0;   // seconds since 1970
    uint64_t bytes = 0;     // archive and folder together
};

std::vector<CachedPackage> ListCachedPackages(const CacheLayout& layout);

// Notes that `sha256` was just opened for `key` of `catalogUrl`.
void RecordUse(const CacheLayout& layout, const std::string& sha256, const std::string& key,
               const std::string& catalogUrl);

void RemoveCachedPackage(const CacheLayout& layout, const std::string& sha256);

// Drops other versions of `key` from the same catalogue once `activeSha` is in use, then the
// least recently used packages that `needed` does not name, until the cache fits `maxBytes`.
// Returns the hashes removed.
std::vector<std::string> TrimCache(const CacheLayout& layout, const std::string& catalogUrl,
                                   const std::string& key, const std::string& activeSha,
                                   const std::set<std::string>& needed, uint64_t maxBytes);

} // namespace folio::remote
