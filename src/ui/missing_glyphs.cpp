/*
 * Decodes a text and collects the visible characters for which the FontSet finds no font. The
 * search can open fallback fonts, and its choices stay remembered in the set.
 */
#include "ui/missing_glyphs.h"

#include "ui/font_set.h"
#include "ui/utf8_decode.h"

#include <algorithm>
#include <hb.h>

namespace folio::ui {

namespace {

// Sorts by Unicode category, taken from HarfBuzz's built-in character data.
bool Invisible(char32_t c) {
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_CONTROL:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
    case HB_UNICODE_GENERAL_CATEGORY_LINE_SEPARATOR:
    case HB_UNICODE_GENERAL_CATEGORY_PARAGRAPH_SEPARATOR:
        return true;
    default:
        // Variation selectors pick a form of the character before them.
        return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
    }
}

} // namespace

void MissingGlyphs(FontSet& fonts, std::string_view text, std::vector<char32_t>& missing) {
    std::u32string chars;
    DecodeUtf8(text, chars);
    missing.clear();
    // Invisible comes first so that a newline, for instance, never starts a fallback search.
    for (char32_t c : chars)
        if (!Invisible(c) && fonts.FaceFor(c) == FontSet::kNone &&
            std::find(missing.begin(), missing.end(), c) == missing.end())
            missing.push_back(c);
}

} // namespace folio::ui
