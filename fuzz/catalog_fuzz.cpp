// Any bytes as a catalogue from a content server: parsed, canonicalised and its signature checked
// as the content client does before trusting any entry.
#include "remote/catalog.h"
#include "remote/catalog_signature.h"

#include <cstdint>
#include <string>

namespace {

// The public half of the key the seed catalogues are signed with.
constexpr const char* kPublicKey = "ao3nvzMgfdjV4/J6CKrJjsFU4bm7HyR/ekNwv2CgzXw=";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto parsed = folio::remote::ParseCatalog(text, "https://books.example/content/catalog.json");
    auto canonical = folio::remote::CanonicalCatalogText(text);
    if (parsed.catalog && !canonical)
        __builtin_trap(); // a catalogue that parses always has a canonical text
    if (parsed.catalog && !parsed.catalog->signature.empty()) {
        std::string error;
        folio::remote::VerifyText(parsed.catalog->canonicalText, parsed.catalog->signature,
                                  kPublicKey, error);
        // The key comes from book.json: any text must be refused cleanly as a key too.
        folio::remote::VerifyText(parsed.catalog->canonicalText, parsed.catalog->signature,
                                  parsed.catalog->signature, error);
    }
    return 0;
}
