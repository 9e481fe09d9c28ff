// Where fonts for characters the book's font lacks come from; each host has its own: the
// desktop asks fontconfig, a page lists the fonts it ships.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace folio::ui {

struct FontFile {
    std::string path;
    int faceIndex = 0; // within a collection (.ttc)
    friend bool operator==(const FontFile&, const FontFile&) = default;
};

class FontSource {
public:
    virtual ~FontSource() = default;
    // A scalable font that draws `codepoint`; nothing when no font here has it.
    virtual std::optional<FontFile> Covering(char32_t codepoint) = 0;
};

// This host's installed fonts.
std::unique_ptr<FontSource> MakeHostFontSource();

// Where this host keeps DejaVu Sans, the book's font.
const char* HostPrimaryFontPath();

} // namespace folio::ui
