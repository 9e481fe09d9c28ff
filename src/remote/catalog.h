#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace folio::remote {

inline constexpr const char* kCatalogFormat = "folio-catalog/1";
// A catalogue is flat; deeper nesting is refused before parsing (writing it back out recurses).
inline constexpr int kMaxCatalogDepth = 32;

struct CatalogEntry {
    std::string url; // absolute once resolved against the catalogue's location
    std::string sha256;
    uint64_t size = 0;
};

struct Catalog {
    uint64_t version = 0;
    std::map<std::string, CatalogEntry> packages;
    std::string signature;     // base64, empty when unsigned
    std::string canonicalText; // what the signature covers
};

struct CatalogParse {
    std::optional<Catalog> catalog;
    std::string error;
};

// Relative package URLs are resolved against baseUrl.
CatalogParse ParseCatalog(const std::string& text, const std::string& baseUrl);

// Compact JSON of the catalogue object without "signature", keys sorted by byte order.
std::optional<std::string> CanonicalCatalogText(const std::string& text);

// Serialises a catalogue for writing; entries keep their URLs as given.
std::string CatalogToJson(const Catalog& catalog);

} // namespace folio::remote
