/*
 * Turns text into a white image whose alpha holds glyph coverage. LayOut splits the text at
 * newlines and gathers lines whose ranges index one shared glyph list; RasterText places those
 * lines in the box, sizes the image to the padded block and lets Blit merge in the glyph bitmaps.
 * InkBounds reads such an image back. The font size must be set before layout, since widths, line
 * metrics and bitmaps depend on it. The working buffers are static, so calls must not overlap.
 */
#include "ui/text_raster.h"

#include "ui/font_set.h"
#include "ui/text_layout.h"
#include "ui/utf8_decode.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <algorithm>
#include <cmath>

namespace folio::ui {

namespace {

struct Placed {
    LaidLine line;
    int x = 0; // pixels from the box's left edge
};

// Bitmaps other than 8-bit gray draw nothing. Where glyphs overlap the larger coverage wins, so a
// glyph's empty margin does not erase its neighbour.
void Blit(const FT_Bitmap& bitmap, int x, int y, TextImage& out) {
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        int py = y + static_cast<int>(row);
        if (py < 0 || py >= out.height)
            continue;
        // The pitch is a signed byte step that may exceed the width; the cast keeps the product
        // signed.
        const uint8_t* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        for (unsigned col = 0; col < bitmap.width; ++col) {
            int px = x + static_cast<int>(col);
            if (px < 0 || px >= out.width)
                continue;
            uint8_t& a = out.rgba[(static_cast<size_t>(py) * out.width + px) * 4 + 3];
            a = std::max(a, src[col]);
        }
    }
}

void LayOut(FontSet& fonts, std::string_view text, int maxWidth, std::vector<ShapedGlyph>& glyphs,
            std::vector<Placed>& placed) {
    static std::u32string paragraph;
    static std::vector<LaidLine> lines;
    lines.clear();
    size_t at = 0;
    // With <=, text ending in a newline still hands over an empty last paragraph: "a\n" gives "a"
    // and then "".
    while (at <= text.size()) {
        size_t nl = std::min(text.find('\n', at), text.size());
        DecodeUtf8(text.substr(at, nl - at), paragraph);
        LayOutParagraph(paragraph, maxWidth, fonts, glyphs, lines);
        at = nl + 1;
    }
    placed.clear();
    for (const LaidLine& l : lines)
        placed.push_back({l, 0});
}

} // namespace

void RasterText(FontSet& fonts, std::string_view text, int pixelSize, float boxWidth,
                float boxHeight, TextAnchor alignment, TextImage& out) {
    // Only the sizes are reset; on an early return rgba keeps its old pixels, so readers must go
    // by width and height.
    out.width = out.height = out.left = out.top = out.lines = 0;
    int boxW = static_cast<int>(std::floor(boxWidth));
    int boxH = static_cast<int>(std::floor(boxHeight));
    if (boxW <= 0 || boxH <= 0 || pixelSize <= 0 || text.empty())
        return;
    fonts.SetPixelSize(std::min(pixelSize, 1024));
    FT_Face face = fonts.Primary().Face();

    static std::vector<ShapedGlyph> glyphs;
    static std::vector<Placed> lines;
    glyphs.clear();
    LayOut(fonts, text, boxW * 64, glyphs, lines);

    // For example, 5 gives column 2 and row 1: right, middle.
    int column = static_cast<int>(alignment) % 3; // left, centre, right
    int row = static_cast<int>(alignment) / 3;    // upper, middle, lower
    int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    int lineHeight = static_cast<int>(face->size->metrics.height >> 6);
    int blockHeight = lineHeight * static_cast<int>(lines.size());
    // Negative when the block is taller than the box: 80 in 50 gives -15 for middle, cutting both
    // ends, and -30 for lower, cutting the top.
    int blockTop = row == 0 ? 0 : row == 1 ? (boxH - blockHeight) / 2 : boxH - blockHeight;
    int minX = boxW, maxX = 0;
    for (Placed& p : lines) {
        // Rounded up to whole pixels: 130 in 26.6 becomes 3.
        int w = (p.line.width + 63) >> 6;
        p.x = column == 0 ? 0 : column == 1 ? (boxW - w) / 2 : boxW - w;
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x + w);
    }
    // Ink may reach past a line's advance width or height, so the image gets a margin, which is
    // then clipped to the box.
    int pad = std::max(2, pixelSize / 4);
    int x0 = std::max(0, minX - pad), x1 = std::min(boxW, maxX + pad);
    int y0 = std::max(0, blockTop - pad), y1 = std::min(boxH, blockTop + blockHeight + pad);
    out.lines = static_cast<int>(lines.size());
    if (x1 <= x0 || y1 <= y0)
        return;
    out.left = x0;
    out.top = y0;
    out.width = x1 - x0;
    out.height = y1 - y0;
    // Colour is white even where alpha is 0, so filtering at glyph edges mixes in no dark.
    out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 255);
    for (size_t i = 3; i < out.rgba.size(); i += 4)
        out.rgba[i] = 0;

    for (size_t l = 0; l < lines.size(); ++l) {
        const Placed& p = lines[l];
        int baseline = blockTop + static_cast<int>(l) * lineHeight + ascender;
        int pen = 0;
        for (size_t i = p.line.begin; i < p.line.end; ++i) {
            const ShapedGlyph& g = glyphs[i];
            FT_Face glyphFace = fonts.At(g.font).Face();
            if (g.id != ShapedGlyph::kInvisible &&
                !FT_Load_Glyph(glyphFace, g.id, FT_LOAD_RENDER)) {
                FT_GlyphSlot slot = glyphFace->glyph;
                // The pen stays in 26.6 and is rounded only here, so rounding errors do not add up
                // along the line: 100 lands on pixel 2.
                int gx = p.x + ((pen + g.xOffset + 32) >> 6) + slot->bitmap_left - x0;
                // Font offsets point up and image rows run down, hence the subtractions.
                int gy = baseline - ((g.yOffset + 32) >> 6) - slot->bitmap_top - y0;
                Blit(slot->bitmap, gx, gy, out);
            }
            // Invisible glyphs and those that failed to load still take their room.
            pen += g.advance;
        }
    }
}

// Alpha of 64 or less counts as blank, which drops faint edges. One inked pixel at (3, 2) in an
// image with left 10 and top 5 gives [13, 14) × [7, 8). When the result is false, the outputs hold
// only their starting values.
bool InkBounds(const TextImage& image, int& x0, int& y0, int& x1, int& y1) {
    x0 = y0 = 1 << 30;
    x1 = y1 = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.rgba[(static_cast<size_t>(y) * image.width + x) * 4 + 3] > 64) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x + 1);
                y1 = std::max(y1, y + 1);
            }
    if (x1 < 0)
        return false;
    x0 += image.left;
    x1 += image.left;
    y0 += image.top;
    y1 += image.top;
    return true;
}

} // namespace folio::ui
