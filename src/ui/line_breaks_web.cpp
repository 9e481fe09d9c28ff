// Line breaks for the browser build. Debian's archive serves no source for libunibreak, so the
// page cannot have it; this keeps the break opportunities a book's texts need: hard line ends,
// after a run of spaces, after a hyphen inside a word, and between CJK ideographs and kana.
#include "ui/line_breaks.h"

namespace folio::ui {
namespace {

bool IsMandatory(char32_t c) {
    return c == U'\n' || c == U'\v' || c == U'\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Spaces a line may end after (no-break spaces such as U+00A0 and U+202F are left out).
bool IsBreakingSpace(char32_t c) {
    return c == U' ' || c == U'\t' || (c >= 0x2000 && c <= 0x200A && c != 0x2007) || c == 0x205F ||
           c == 0x3000;
}

bool IsGlue(char32_t c) {
    return c == 0xA0 || c == 0x202F || c == 0x2007 || c == 0x2060 || c == 0xFEFF;
}

bool IsHyphen(char32_t c) {
    return c == U'-' || c == 0x2010 || c == 0x2012 || c == 0x2013;
}

bool IsDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

bool IsIdeographic(char32_t c) {
    return (c >= 0x2E80 && c <= 0x2FFF) || // CJK radicals
           (c >= 0x3040 && c <= 0x30FF) || // hiragana, katakana
           (c >= 0x3400 && c <= 0x4DBF) || // extension A
           (c >= 0x4E00 && c <= 0x9FFF) || // unified ideographs
           (c >= 0xAC00 && c <= 0xD7A3) || // hangul syllables
           (c >= 0xF900 && c <= 0xFAFF) || // compatibility ideographs
           (c >= 0x20000 && c <= 0x3FFFD); // supplementary ideographic planes
}

// Punctuation that stays on the line of the character before it, and what stays with the next.
bool IsClosing(char32_t c) {
    switch (c) {
    case U',':
    case U'.':
    case U'!':
    case U'?':
    case U':':
    case U';':
    case U')':
    case U']':
    case U'}':
    case 0x3001:
    case 0x3002:
    case 0x3009:
    case 0x300B:
    case 0x300D:
    case 0x300F:
    case 0x3011:
    case 0xFF01:
    case 0xFF09:
    case 0xFF0C:
    case 0xFF0E:
    case 0xFF1A:
    case 0xFF1B:
    case 0xFF1F:
    case 0x30FC:
    case 0x3063:
    case 0x30C3:
        return true;
    default:
        return false;
    }
}

bool IsOpening(char32_t c) {
    switch (c) {
    case U'(':
    case U'[':
    case U'{':
    case 0x3008:
    case 0x300A:
    case 0x300C:
    case 0x300E:
    case 0x3010:
    case 0xFF08:
        return true;
    default:
        return false;
    }
}

BreakAfter Between(std::u32string_view text, size_t i) {
    char32_t c = text[i], next = text[i + 1];
    if (c == U'\r')
        return next == U'\n' ? BreakAfter::Never : BreakAfter::Must;
    if (IsMandatory(c))
        return BreakAfter::Must;
    if (IsGlue(c) || IsGlue(next) || IsBreakingSpace(next) || IsMandatory(next) || next == U'\r')
        return BreakAfter::Never;
    if (IsClosing(next) || IsOpening(c))
        return BreakAfter::Never;
    if (IsBreakingSpace(c) || c == 0x200B)
        return BreakAfter::Allowed;
    if (IsHyphen(c)) {
        // "-5" and a hyphen after a space are signs and dashes, not a word's joint.
        bool inWord = i > 0 && !IsBreakingSpace(text[i - 1]) && !IsHyphen(text[i - 1]);
        return inWord && !IsDigit(next) && !IsHyphen(next) ? BreakAfter::Allowed
                                                           : BreakAfter::Never;
    }
    if (IsIdeographic(c) || IsIdeographic(next))
        return BreakAfter::Allowed;
    return BreakAfter::Never;
}

} // namespace

void LineBreaks(std::u32string_view text, std::vector<BreakAfter>& breaks) {
    breaks.resize(text.size());
    for (size_t i = 0; i + 1 < text.size(); ++i)
        breaks[i] = Between(text, i);
    if (!text.empty())
        breaks.back() = BreakAfter::Must; // the text's end ends its last line
}

} // namespace folio::ui
