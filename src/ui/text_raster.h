// Text on the CPU: laid out in lines (bidi, script runs, fallback fonts, Unicode line breaks),
// aligned in its box, and drawn with FreeType as white with coverage in alpha.
#pragma once

#include "platform/engine/controls.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace folio::ui {

class FontSet;

struct TextImage {
    int width = 0, height = 0; // pixels of `rgba`; 0 when nothing shows
    int left = 0, top = 0;     // its place from the box's top-left corner, y down
    int lines = 0;
    std::vector<uint8_t> rgba; // straight alpha, rows top first
};

// Pixels outside the box are cut, so overflowing lines show only as far as they fit.
void RasterText(FontSet& fonts, std::string_view text, int pixelSize, float boxWidth,
                float boxHeight, TextAnchor alignment, TextImage& out);

// The inked pixels of a text image in box pixels, [x0, y0, x1) × [y0, y1); false when blank.
bool InkBounds(const TextImage& image, int& x0, int& y0, int& x1, int& y1);

} // namespace folio::ui
