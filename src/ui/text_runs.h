// A paragraph split into runs of one bidi level, one script and one font, each shaped by
// HarfBuzz with its own script and direction.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace folio::ui {

class FontSet;

struct TextRun {
    size_t begin = 0, end = 0; // characters of the paragraph
    uint8_t level = 0;         // odd: right to left
    uint32_t script = 0;       // an hb_script_t
    int font = 0;              // index in the FontSet
};

struct ShapedGlyph {
    static constexpr uint32_t kInvisible = ~0u; // a control character's: room but no box
    uint32_t id = 0;
    int font = 0;
    int advance = 0, xOffset = 0, yOffset = 0; // 26.6 pixels
    uint32_t cluster = 0;                      // its first character in the paragraph
};

// Spaces, digits and marks join the script and font of the letters around them.
void ItemizeRuns(std::u32string_view paragraph, std::span<const uint8_t> levels, FontSet& fonts,
                 std::vector<TextRun>& runs);

// Appends the glyphs of `run`'s characters within [begin, end), left to right as drawn. Shaping
// sees the characters of [contextBegin, contextEnd) around them, so joining stops at its edges.
void ShapeRun(std::u32string_view paragraph, const TextRun& run, size_t begin, size_t end,
              size_t contextBegin, size_t contextEnd, FontSet& fonts,
              std::vector<ShapedGlyph>& out);

bool IsSpace(char32_t c);

} // namespace folio::ui
