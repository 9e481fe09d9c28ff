/*
 * Turns a string into a white image with glyph coverage in alpha, cropped to the part of the box
 * the text can touch. RasterText shapes each newline-separated paragraph, wraps its glyphs into
 * lines, places the lines by alignment, and then blits glyph by glyph. Horizontal measures stay in
 * 26.6 fixed point, 64 units to a pixel, until a line or glyph is placed. The glyph and line lists
 * are static and reused, so each call clears them first.
 */
#include "ui/text_raster.h"

#include "ui/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <algorithm>
#include <cmath>
#include <hb.h>

namespace folio::ui {

namespace {

struct Glyph {
    uint32_t id = 0;
    int advance = 0; // 26.6 pixels
    int xOffset = 0;
    int yOffset = 0;
    bool space = false;
};

struct Line {
    size_t begin = 0, end = 0;
    int width = 0; // 26.6, trailing spaces left out
    int x = 0;     // pixels from the box's left edge
};

// HarfBuzz output of one paragraph appended to `glyphs`.
void Shape(Font& font, std::string_view text, size_t begin, size_t length,
           std::vector<Glyph>& glyphs) {
    static hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_reset(buffer);
    // The whole text is passed with a range, so cluster values are byte offsets into the full
    // string and can index `text` below.
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()),
                       static_cast<unsigned>(begin), static_cast<int>(length));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font.Shaper(), buffer, nullptr, 0);
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
    for (unsigned i = 0; i < n; ++i) {
        char c = text[info[i].cluster];
        glyphs.push_back({info[i].codepoint, pos[i].x_advance, pos[i].x_offset, pos[i].y_offset,
                          c == ' ' || c == '\t'});
    }
}

int TrimmedWidth(const std::vector<Glyph>& glyphs, size_t begin, size_t end) {
    // Trailing spaces are dropped so that they do not shift centred or right-aligned lines.
    while (end > begin && glyphs[end - 1].space)
        --end;
    int w = 0;
    for (size_t i = begin; i < end; ++i)
        w += glyphs[i].advance;
    return w;
}

// Greedy wrapping of glyphs [begin, end) into lines no wider than maxWidth (26.6).
void Wrap(const std::vector<Glyph>& glyphs, size_t begin, size_t end, int maxWidth,
          std::vector<Line>& lines) {
    size_t start = begin;
    size_t lastSpace = end; // none yet
    int width = 0;
    for (size_t i = begin; i < end; ++i) {
        const Glyph& g = glyphs[i];
        // Spaces never force a break and may hang past the edge. Requiring i > start gives each
        // broken line at least one glyph, even when a single glyph is wider than the box.
        if (!g.space && width + g.advance > maxWidth && i > start) {
            size_t next = lastSpace != end ? lastSpace + 1 : i;
            lines.push_back({start, lastSpace != end ? lastSpace : i, 0, 0});
            start = next;
            lastSpace = end;
            // Glyphs after the break space were already passed, so their width is summed again.
            // With advances of 64 and a limit of 256, "a bcd" breaks at d: the line [0, 1) is
            // stored and the next starts at 2 with 128 for b and c.
            width = 0;
            for (size_t k = start; k < i; ++k)
                width += glyphs[k].advance;
        }
        if (g.space)
            lastSpace = i;
        width += g.advance;
    }
    // An empty range also gives a line, which is how a blank paragraph keeps its height.
    lines.push_back({start, end, 0, 0});
}

void Blit(const FT_Bitmap& bitmap, int x, int y, TextImage& out) {
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        int py = y + static_cast<int>(row);
        if (py < 0 || py >= out.height)
            continue;
        // The offset is computed as signed because FreeType allows a negative pitch.
        const uint8_t* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        for (unsigned col = 0; col < bitmap.width; ++col) {
            int px = x + static_cast<int>(col);
            if (px < 0 || px >= out.width)
                continue;
            uint8_t& a = out.rgba[(static_cast<size_t>(py) * out.width + px) * 4 + 3];
            // Taking the larger coverage keeps the empty corner of one glyph's bitmap from erasing
            // a neighbour it overlaps.
            a = std::max(a, src[col]);
        }
    }
}

} // namespace

void RasterText(Font& font, std::string_view text, int pixelSize, float boxWidth, float boxHeight,
                TextAnchor alignment, TextImage& out) {
    // An early return leaves the sizes at zero but does not clear old bytes in `rgba`, so readers
    // must go by width and height.
    out.width = out.height = out.left = out.top = out.lines = 0;
    int boxW = static_cast<int>(std::floor(boxWidth));
    int boxH = static_cast<int>(std::floor(boxHeight));
    if (boxW <= 0 || boxH <= 0 || pixelSize <= 0 || text.empty())
        return;
    font.SetPixelSize(std::min(pixelSize, 1024));
    FT_Face face = font.Face();

    static std::vector<Glyph> glyphs;
    static std::vector<Line> lines;
    glyphs.clear();
    lines.clear();
    size_t at = 0;
    // The bound includes the end of the text, so "a\n" gives two lines, the second empty.
    while (at <= text.size()) {
        size_t nl = std::min(text.find('\n', at), text.size());
        size_t first = glyphs.size();
        if (nl > at)
            Shape(font, text, at, nl - at, glyphs);
        Wrap(glyphs, first, glyphs.size(), boxW * 64, lines);
        at = nl + 1;
    }

    // The anchor counts row by row: a value of 5 gives column 2 and row 1.
    int column = static_cast<int>(alignment) % 3; // left, centre, right
    int row = static_cast<int>(alignment) / 3;    // upper, middle, lower
    int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    int lineHeight = static_cast<int>(face->size->metrics.height >> 6);
    int blockHeight = lineHeight * static_cast<int>(lines.size());
    // A block taller than the box gets a negative top: 60 pixels in a box of 40 start at -10 when
    // centred and at -20 when set to the bottom.
    int blockTop = row == 0 ? 0 : row == 1 ? (boxH - blockHeight) / 2 : boxH - blockHeight;
    int minX = boxW, maxX = 0;
    for (Line& line : lines) {
        line.width = TrimmedWidth(glyphs, line.begin, line.end);
        // Rounds up to whole pixels, so 65 units take 2.
        int w = (line.width + 63) >> 6;
        line.x = column == 0 ? 0 : column == 1 ? (boxW - w) / 2 : boxW - w;
        minX = std::min(minX, line.x);
        maxX = std::max(maxX, line.x + w);
    }
    // Ink can reach beyond the advance widths and line heights, so the crop gets a margin: 4
    // pixels at size 16, never under 2.
    int pad = std::max(2, pixelSize / 4);
    int x0 = std::max(0, minX - pad), x1 = std::min(boxW, maxX + pad);
    int y0 = std::max(0, blockTop - pad), y1 = std::min(boxH, blockTop + blockHeight + pad);
    // Set before the crop is tested, so the line count survives even when no pixels are produced.
    out.lines = static_cast<int>(lines.size());
    if (x1 <= x0 || y1 <= y0)
        return;
    out.left = x0;
    out.top = y0;
    out.width = x1 - x0;
    out.height = y1 - y0;
    // Transparent pixels stay white, so filtering at glyph edges mixes in no dark colour.
    out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 255);
    for (size_t i = 3; i < out.rgba.size(); i += 4)
        out.rgba[i] = 0;

    for (size_t l = 0; l < lines.size(); ++l) {
        const Line& line = lines[l];
        int baseline = blockTop + static_cast<int>(l) * lineHeight + ascender;
        int pen = 0;
        for (size_t i = line.begin; i < line.end; ++i) {
            const Glyph& g = glyphs[i];
            // FreeType returns nonzero on failure; such a glyph is not drawn, but the pen still
            // moves past it.
            if (!g.space && !FT_Load_Glyph(face, g.id, FT_LOAD_RENDER)) {
                FT_GlyphSlot slot = face->glyph;
                // Adding 32 rounds to the nearest pixel: 100 units become 2. Subtracting x0 and y0
                // moves from box to image coordinates, and vertical offsets are subtracted because
                // FreeType's y points up.
                int gx = line.x + ((pen + g.xOffset + 32) >> 6) + slot->bitmap_left - x0;
                int gy = baseline - ((g.yOffset + 32) >> 6) - slot->bitmap_top - y0;
                Blit(slot->bitmap, gx, gy, out);
            }
            pen += g.advance;
        }
    }
}

// Counts only alpha above 64, so faint edges are ignored. The bounds start inverted, and on false
// the outputs hold those start values, not a range.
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
