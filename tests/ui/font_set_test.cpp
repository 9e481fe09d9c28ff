/*
 * Checks how a character is matched to a font that can draw it. FaceFor answers with a face
 * number: 0 for the primary font, a higher one for a fallback opened through a FontSource, or
 * kNone. A counting source shows when the set turns to its source, while the later tests use the
 * host's own fonts, first through the default set and then through a listed source.
 */
#include "ui/font_set.h"
#include "ui/listed_font_source.h"

#include <gtest/gtest.h>

namespace folio::ui {
namespace {

const char* kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// Answers with one file for anything in the CJK blocks, and counts what it was asked.
class CountingSource : public FontSource {
public:
    int asked = 0;
    std::optional<FontFile> Covering(char32_t c) override {
        ++asked;
        if (c >= 0x3000 && c < 0xA000)
            return FontFile{kCjk, 0};
        return std::nullopt;
    }
};

TEST(FontSet, FallbacksLoadOnceAndEachAnswerIsRemembered) {
    Font* primary = Font::Default();
    ASSERT_TRUE(primary);
    auto owned = std::make_unique<CountingSource>();
    // Taken before the move: the set then owns the source, and this reference stays good only as
    // long as the set lives.
    CountingSource& source = *owned;
    FontSet fonts(*primary, std::move(owned));

    EXPECT_EQ(fonts.FaceFor(U'Ж'), 0) << "the book's font draws Cyrillic itself";
    EXPECT_EQ(source.asked, 0);

    int han = fonts.FaceFor(U'日');
    ASSERT_EQ(han, 1);
    EXPECT_TRUE(fonts.At(han).Has(U'日'));
    // Kana from the font already open: the host is not asked again.
    EXPECT_EQ(fonts.FaceFor(U'の'), han);
    EXPECT_EQ(fonts.FaceFor(U'テ'), han);
    EXPECT_EQ(source.asked, 1);

    EXPECT_EQ(fonts.FaceFor(U'\U0001D11E'), FontSet::kNone);
    // The second call must come from memory: the count is 1 for the ideograph plus 1 for this
    // character.
    EXPECT_EQ(fonts.FaceFor(U'\U0001D11E'), FontSet::kNone);
    EXPECT_EQ(source.asked, 2) << "a character nobody has is asked about once";
}

TEST(FontSet, TheHostFindsNotoForScriptsDejaVuLacks) {
    FontSet* fonts = FontSet::Default();
    ASSERT_TRUE(fonts);
    for (char32_t c : {U'日', U'ก', U'অ'}) {
        int f = fonts->FaceFor(c);
        ASSERT_GT(f, 0) << std::hex << static_cast<uint32_t>(c);
        EXPECT_TRUE(fonts->At(f).Has(c));
    }
    EXPECT_EQ(fonts->FaceFor(U'\U000E0FFF'), FontSet::kNone) << "an unassigned plane-14 code";
}

TEST(ListedFontSource, TheFirstListedFontThatDrawsTheCharacterWins) {
    const FontFile hebrew{"/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf", 0};
    const FontFile cjk{kCjk, 0};
    const FontFile broken{"/no/such/font.ttf", 0};
    // The missing file comes first to show that a font that can't be opened is passed over and
    // doesn't end the search.
    ListedFontSource source({broken, hebrew, cjk});
    struct Case {
        char32_t c;
        std::optional<FontFile> want;
    } cases[] = {
        {U'ש', hebrew},
        {U'日', cjk},
        {U'の', cjk},
        {U'\U0001F9B0', std::nullopt},
    };
    for (auto& c : cases)
        EXPECT_EQ(source.Covering(c.c), c.want) << std::hex << static_cast<uint32_t>(c.c);
}

} // namespace
} // namespace folio::ui
