#include "ui/bidi_levels.h"
#include "ui/font_set.h"
#include "ui/text_layout.h"
#include "ui/utf8_decode.h"

#include <gtest/gtest.h>

namespace folio::ui {
namespace {

FontSet& Fonts() {
    FontSet* f = FontSet::Default();
    if (!f)
        throw std::runtime_error("DejaVu Sans is not installed");
    f->SetPixelSize(32);
    return *f;
}

struct Laid {
    std::vector<ShapedGlyph> glyphs;
    std::vector<LaidLine> lines;
    // The first character of each glyph's cluster, left to right as drawn, one list per line.
    std::vector<std::vector<uint32_t>> Clusters() const {
        std::vector<std::vector<uint32_t>> out;
        for (const LaidLine& l : lines) {
            auto& row = out.emplace_back();
            for (size_t i = l.begin; i < l.end; ++i)
                if (row.empty() || row.back() != glyphs[i].cluster)
                    row.push_back(glyphs[i].cluster);
        }
        return out;
    }
};

Laid LayOut(const char* text, int maxPixels = 1 << 20) {
    std::u32string paragraph;
    DecodeUtf8(text, paragraph);
    Laid laid;
    LayOutParagraph(paragraph, maxPixels * 64, Fonts(), laid.glyphs, laid.lines);
    return laid;
}

TEST(TextLayout, MixedDirectionsAreDrawnInVisualOrder) {
    struct Case {
        const char* text;
        std::vector<uint32_t> clusters; // left to right
    } cases[] = {
        // A Hebrew paragraph: its first word at the right; digits after Latin join its run.
        {"שלום abc 123", {5, 6, 7, 8, 9, 10, 11, 4, 3, 2, 1, 0}},
        {"שנת 2026", {4, 5, 6, 7, 3, 2, 1, 0}},
        // In a left-to-right paragraph, digits after Hebrew belong to its right-to-left run.
        {"abc שלום 123", {0, 1, 2, 3, 9, 10, 11, 8, 7, 6, 5, 4}},
        // Arabic inside Cyrillic: its word reversed; the ligature lam-alef, if any, is one cluster.
        {"да مرحبا да", {0, 1, 2, 7, 6, 5, 4, 3, 8, 9, 10}},
        {"plain", {0, 1, 2, 3, 4}},
    };
    for (auto& c : cases) {
        Laid laid = LayOut(c.text);
        ASSERT_EQ(laid.lines.size(), 1u) << c.text;
        EXPECT_EQ(laid.Clusters()[0], c.clusters) << c.text;
    }
}

TEST(TextLayout, ArabicLettersJoinInsideACyrillicLine) {
    // Each letter alone is its isolated form; in the word, at least the joining ones change.
    const char* word = "مرحبا";
    Laid line = LayOut("Привет مرحبا мир");
    std::u32string letters;
    DecodeUtf8(word, letters);
    int changed = 0;
    for (size_t k = 0; k < letters.size(); ++k) {
        std::u32string one(1, letters[k]);
        Laid alone;
        LayOutParagraph(one, 1 << 26, Fonts(), alone.glyphs, alone.lines);
        ASSERT_EQ(alone.glyphs.size(), 1u);
        for (const ShapedGlyph& g : line.glyphs) {
            if (g.cluster != 7 + k)
                continue;
            EXPECT_NE(g.id, 0u) << "letter " << k << " has a glyph";
            changed += g.id != alone.glyphs[0].id;
        }
    }
    EXPECT_GE(changed, 3) << "م, ح and ب take their initial/medial/final forms";
}

TEST(TextLayout, AMixedLineBreaksInLogicalOrderAndReordersEachLine) {
    // "abc שלום עולם def": the first line must hold "abc שלום", not the word drawn next to abc.
    Laid whole = LayOut("abc שלום עולם def");
    int wide = (whole.lines[0].width >> 6) * 2 / 3;
    Laid laid = LayOut("abc שלום עולם def", wide);
    auto lines = laid.Clusters();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (std::vector<uint32_t>{0, 1, 2, 3, 7, 6, 5, 4}));
    EXPECT_EQ(lines[1], (std::vector<uint32_t>{12, 11, 10, 9, 13, 14, 15, 16}));
    for (const LaidLine& l : laid.lines)
        EXPECT_LE(l.width, wide * 64);
}

TEST(TextLayout, LinesBreakWhereUnicodeAllows) {
    struct Case {
        const char* text;
        const char* fits; // the longest start that must end the first line
    } cases[] = {
        {"Достопримечательность-музей", "Достопримечательность-"},
        // No spaces in Japanese: a break may fall between ideographs but not before "。".
        {"日本語のテキストです。", "日本語のテキスト"},
    };
    for (auto& c : cases) {
        Laid first = LayOut(c.fits);
        int width = (first.lines[0].width + 63) >> 6;
        Laid laid = LayOut(c.text, width + 2);
        std::u32string fits;
        DecodeUtf8(c.fits, fits);
        ASSERT_GE(laid.lines.size(), 2u) << c.text;
        auto lines = laid.Clusters();
        EXPECT_EQ(lines[0].back(), fits.size() - 1) << c.text;
        EXPECT_EQ(lines[1].front(), fits.size()) << c.text;
    }
}

TEST(TextLayout, RunLevelsReorderByTheHighestLevelFirst) {
    struct Case {
        std::vector<uint8_t> levels;
        std::vector<int> order;
    } cases[] = {
        {{0, 1, 0}, {0, 1, 2}},
        {{1, 2, 1}, {2, 1, 0}},
        {{0, 1, 2, 1, 0}, {0, 3, 2, 1, 4}},
        {{1, 0, 1}, {0, 1, 2}},
        {{}, {}},
    };
    for (auto& c : cases) {
        std::vector<int> order;
        VisualOrder(c.levels, order);
        EXPECT_EQ(order, c.order);
    }
}

TEST(Utf8, MalformedBytesReadAsReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::u32string want;
    } cases[] = {
        {"a\xD0\x96z", U"aЖz"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\xD0", U"\uFFFD"},                     // cut short
        {"\xC0\xAF", U"\uFFFD\uFFFD"},           // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"}, // a surrogate
        {"\x80z", U"\uFFFDz"},
    };
    for (auto& c : cases) {
        std::u32string out;
        DecodeUtf8(c.bytes, out);
        EXPECT_EQ(out, c.want) << c.bytes;
    }
}

} // namespace
} // namespace folio::ui
