// Fonts named up front, asked in order: what a host without a font service (the page, which
// ships its fonts) puts behind the book's font.
#pragma once

#include "ui/font.h"
#include "ui/font_source.h"

#include <memory>
#include <vector>

namespace folio::ui {

class ListedFontSource : public FontSource {
public:
    explicit ListedFontSource(std::vector<FontFile> files);
    // The first listed font that draws `codepoint`; a file that is not a font is passed over.
    std::optional<FontFile> Covering(char32_t codepoint) override;

private:
    std::vector<FontFile> files;
    std::vector<std::unique_ptr<Font>> opened; // null until asked; stays null when unreadable
    std::vector<bool> tried;
};

} // namespace folio::ui
