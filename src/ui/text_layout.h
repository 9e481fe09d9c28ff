// One paragraph into lines: broken where the line breaking rules allow, in logical order, then
// each line's runs put in visual order and shaped on their own, so nothing joins across a break.
#pragma once

#include "ui/text_runs.h"

#include <string_view>
#include <vector>

namespace folio::ui {

struct LaidLine {
    size_t begin = 0, end = 0; // its glyphs, left to right; trailing spaces left out
    int width = 0;             // 26.6 pixels
};

// Appends the lines of `paragraph` no wider than `maxWidth` (26.6) where breaks allow; a word
// wider than that breaks between characters.
void LayOutParagraph(std::u32string_view paragraph, int maxWidth, FontSet& fonts,
                     std::vector<ShapedGlyph>& glyphs, std::vector<LaidLine>& lines);

} // namespace folio::ui
