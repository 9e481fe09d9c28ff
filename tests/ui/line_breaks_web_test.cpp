// The browser's line breaker, built on its own: one mark per character for what may follow it,
// '.' never, '|' allowed, '!' must.
#include "ui/line_breaks.h"

#include <gtest/gtest.h>
#include <string>

namespace folio::ui {
namespace {

std::string Marks(std::u32string_view text) {
    std::vector<BreakAfter> breaks;
    LineBreaks(text, breaks);
    std::string marks;
    for (auto b : breaks)
        marks += b == BreakAfter::Must ? '!' : b == BreakAfter::Allowed ? '|' : '.';
    return marks;
}

TEST(WebLineBreaks, BreaksWhereABooksTextsNeed) {
    struct Case {
        std::u32string text;
        std::string marks;
    };
    const Case cases[] = {
        {U"", ""},
        {U"a", "!"},
        {U"ab cd", "..|.!"},
        {U"ab   cd", "....|.!"},  // after the run of spaces, never inside it
        {U"ab\ncd", "..!.!"},     // a line feed ends its line
        {U"ab\r\ncd", "...!.!"},  // CR LF is one line end
        {U"ab\u00A0cd", "....!"}, // a no-break space glues
        {U"до-свидания", "..|.......!"},
        {U"a -5", ".|.!"}, // a minus sign is not a word's joint
        {U"a--b", "...!"},
        {U"中文字", "||!"},
        {U"中文。字", "|.|!"}, // the full stop stays with what it ends
        {U"「中」", "..!"},
        {U"ok中", ".|!"},
        {U"ab, cd", "...|.!"},
        {U"a\u200Bb", ".|!"},
    };
    for (auto& c : cases) {
        std::string utf8;
        for (char32_t ch : c.text)
            utf8 += ch < 0x80 ? std::string(1, static_cast<char>(ch)) : "U+" + std::to_string(ch);
        EXPECT_EQ(Marks(c.text), c.marks) << utf8;
    }
}

TEST(WebLineBreaks, ReusesTheCallersVector) {
    std::vector<BreakAfter> breaks(10, BreakAfter::Allowed);
    LineBreaks(U"ab", breaks);
    ASSERT_EQ(breaks.size(), 2u);
    EXPECT_EQ(breaks[0], BreakAfter::Never);
}

} // namespace
} // namespace folio::ui
