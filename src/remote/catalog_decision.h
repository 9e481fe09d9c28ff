#pragma once

#include "remote/cache_layout.h"
#include "remote/catalog.h"
#include "remote/content_settings.h"

#include <cstdint>
#include <optional>
#include <string>

namespace folio::remote {

inline constexpr size_t kMaxCatalogBytes = 16u << 20;

// What came back from asking for the catalogue.
struct CatalogFetch {
    std::string text;
    std::string error;        // empty: text arrived (or nothing changed)
    bool notModified = false; // 304: the cached copy is current
    std::string etag;
};

struct CatalogDecision {
    std::optional<Catalog> catalog;
    bool expired = false; // only what the cache already holds may be opened
    std::string error;
    std::string note;
};

// Picks the catalogue to use from what was fetched and what the cache holds, and stores an
// accepted fetch. A forged, rolled back or too old catalogue is refused outright; an unreadable
// or expired fetch falls back to the cached copy.
CatalogDecision DecideCatalog(const CatalogFetch& fetched, const std::string& url,
                              const CacheLayout& layout, const ContentSettings& settings,
                              int64_t now);

// The catalogue checked against the trusted keys and the lowest accepted version.
std::optional<Catalog> TrustedCatalog(const std::string& text, const std::string& url,
                                      const ContentSettings& settings, std::string& error);

} // namespace folio::remote
