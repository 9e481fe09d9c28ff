/*
 * Draws short texts with RasterText and judges the TextImage by its line count, its size and where
 * its ink lies, with no stored picture to compare against. The limits on InkBounds are distances
 * within the layout box, so they hold for small differences in glyph shape. The control character
 * test scans the alpha bytes itself, because it needs the number of inked columns and not just
 * their outer edges.
 */
#include "ui/font_set.h"
#include "ui/text_raster.h"

#include <gtest/gtest.h>

namespace folio::ui {
namespace {

// Throws when there is no default font, so a test ends with a clear message instead of using a
// null pointer.
FontSet& TestFont() {
    FontSet* f = FontSet::Default();
    if (!f)
        throw std::runtime_error("DejaVu Sans is not installed");
    return *f;
}

const char* kPangram = "Съешь же ещё этих мягких французских булок, да выпей чаю";

TEST(TextRaster, RussianWrapsInsideItsBox) {
    TextImage image;
    RasterText(TestFont(), kPangram, 40, 400, 600, TextAnchor::UpperLeft, image);
    EXPECT_GE(image.lines, 4) << "the pangram is wider than 400 px at 40 px";
    int x0, y0, x1, y1;
    ASSERT_TRUE(InkBounds(image, x0, y0, x1, y1));
    EXPECT_GE(x0, 0);
    EXPECT_LE(x0, 6);
    EXPECT_LE(x1, 400);
    EXPECT_GT(x1, 250) << "lines are filled, not one word each";
    EXPECT_LE(y0, 16);
    // 48 px a line is 1.2 times the 40 px size, so four lines must end by 192.
    EXPECT_LE(y1, image.lines * 48);
}

TEST(TextRaster, InkSitsWhereTheAlignmentSays) {
    struct Case {
        TextAnchor alignment;
        int column, row; // 0 left/upper, 1 centre/middle, 2 right/lower
    } cases[] = {
        {TextAnchor::UpperLeft, 0, 0},    {TextAnchor::UpperCenter, 1, 0},
        {TextAnchor::UpperRight, 2, 0},   {TextAnchor::MiddleLeft, 0, 1},
        {TextAnchor::MiddleCenter, 1, 1}, {TextAnchor::MiddleRight, 2, 1},
        {TextAnchor::LowerLeft, 0, 2},    {TextAnchor::LowerCenter, 1, 2},
        {TextAnchor::LowerRight, 2, 2},
    };
    const float w = 600, h = 300;
    for (auto& c : cases) {
        TextImage image;
        RasterText(TestFont(), "Привет", 48, w, h, c.alignment, image);
        int x0, y0, x1, y1;
        ASSERT_TRUE(InkBounds(image, x0, y0, x1, y1));
        float cx = (x0 + x1) / 2.0f, cy = (y0 + y1) / 2.0f;
        // The outer columns depend on the ink's own width: ink 160 px wide should centre at 80,
        // 300 or 520 in the 600 px box.
        float wantX = c.column == 0   ? (x1 - x0) / 2.0f
                      : c.column == 1 ? w / 2
                                      : w - (x1 - x0) / 2.0f;
        EXPECT_NEAR(cx, wantX, 8) << "column " << c.column << " row " << c.row;
        if (c.row == 0)
            EXPECT_LT(cy, 50);
        else if (c.row == 1)
            EXPECT_NEAR(cy, h / 2, 12);
        else
            EXPECT_GT(cy, h - 50);
        EXPECT_GE(x0, 0);
        EXPECT_LE(x1, w);
    }
}

TEST(TextRaster, AWordWiderThanTheBoxBreaksBetweenLetters) {
    TextImage image;
    RasterText(TestFont(), "Достопримечательность", 40, 150, 800, TextAnchor::UpperLeft, image);
    EXPECT_GE(image.lines, 3);
    int x0, y0, x1, y1;
    ASSERT_TRUE(InkBounds(image, x0, y0, x1, y1));
    EXPECT_LE(x1, 150);
}

TEST(TextRaster, NewlinesStartLinesAndOverflowIsCutAtTheBox) {
    TextImage image;
    RasterText(TestFont(), "один\nдва\nтри\nчетыре\nпять", 40, 300, 100, TextAnchor::UpperLeft,
               image);
    // The count covers all five lines, even those the 100 px box cuts off.
    EXPECT_EQ(image.lines, 5);
    EXPECT_LE(image.top + image.height, 100);
    // The image still holds the previous drawing, so an empty text has to bring its width back to
    // 0.
    RasterText(TestFont(), "", 40, 300, 100, TextAnchor::UpperLeft, image);
    EXPECT_EQ(image.width, 0);
}

TEST(TextRaster, ControlCharactersDrawNoBox) {
    // Between two dots, so that a box would show as ink between them.
    for (const char* text : {".\t.", ".\r.", ".\x01.", ".\xC2\x85."}) {
        TextImage image;
        RasterText(TestFont(), text, 40, 300, 100, TextAnchor::UpperLeft, image);
        // Counts the columns with at least one pixel of alpha above 64, so faint edges add
        // nothing.
        int inked = 0;
        for (int x = 0; x < image.width; ++x) {
            bool any = false;
            for (int y = 0; y < image.height; ++y)
                any |= image.rgba[(static_cast<size_t>(y) * image.width + x) * 4 + 3] > 64;
            inked += any;
        }
        EXPECT_LT(inked, 16) << "only the two dots show: " << static_cast<int>(text[1]);
    }
}

} // namespace
} // namespace folio::ui
