#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace folio::remote {

// The largest version and size a catalogue may give: every JSON reader holds integers up to
// 2^53 exactly, and a larger one could lock a book out or ask for an endless download.
inline constexpr uint64_t kMaxCatalogInteger = 1ull << 53;
inline constexpr const char* kCatalogFormat = "folio-catalog/1";
// A catalogue is flat; deeper nesting is refused before parsing (writing it back out recurses).
inline constexpr int kMaxCatalogDepth = 32;

struct CatalogEntry {
    std::string url; // absolute once resolved against the catalogue's location (the first mirror)
    std::vector<std::string> urls; // the same file on every mirror, in order of preference
    std::string sha256;
    uint64_t size = 0;
};

struct Catalog {
    uint64_t version = 0;
    std::string expires;              // RFC 3339 UTC ("2027-01-31T00:00:00Z"); empty: never
    std::optional<int64_t> expiresAt; // seconds since 1970
    std::vector<std::string> mirrors; // base URLs as written; empty: the catalogue's own
    std::map<std::string, CatalogEntry> packages;
    std::string signature;     // base64, empty when unsigned
    std::string canonicalText; // what the signature covers
};

struct CatalogParse {
    std::optional<Catalog> catalog;
    std::string error;
};

// Relative mirror and package URLs are resolved against baseUrl, the catalogue's own location.
// A catalogue from http(s) may name only http(s) places, one from https only https ones.
CatalogParse ParseCatalog(const std::string& text, const std::string& baseUrl);

// Seconds since 1970 for "YYYY-MM-DDTHH:MM:SSZ"; nullopt when malformed.
std::optional<int64_t> ParseUtcTime(const std::string& text);
std::string FormatUtcTime(int64_t secondsSince1970);

// Compact JSON of the catalogue object without "signature", keys sorted by byte order.
std::optional<std::string> CanonicalCatalogText(const std::string& text);

// Serialises a catalogue for writing; entries keep their URLs as given.
std::string CatalogToJson(const Catalog& catalog);

} // namespace folio::remote
