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
    // A newly accepted fetch: stored (StoreCatalog) only once it becomes current.
    std::string storeText;
    std::string storeEtag;
    std::optional<Catalog> previous; // the cached catalogue it would replace
};

// Picks the catalogue to use from what was fetched and what the cache holds. A forged, rolled
// back or too old catalogue is refused outright; an unreadable or expired fetch falls back to
// the cached copy. Nothing is written: an accepted fetch comes back with its text to store.
CatalogDecision DecideCatalog(const CatalogFetch& fetched, const std::string& url,
                              const CacheLayout& layout, const ContentSettings& settings,
                              int64_t now);

// Makes an accepted fetch the cached catalogue. Returns an error text, empty on success.
std::string StoreCatalog(const CatalogDecision& decision, const std::string& url,
                         const CacheLayout& layout);

// The catalogue checked against the trusted keys and the lowest accepted version.
std::optional<Catalog> TrustedCatalog(const std::string& text, const std::string& url,
                                      const ContentSettings& settings, std::string& error);

} // namespace folio::remote
