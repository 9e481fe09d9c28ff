/*
 * Cuts a paragraph into runs that can be shaped in one go, and shapes them with HarfBuzz.
 * ItemizeRuns first has ResolveScripts give every character a script, then picks fonts and starts
 * a new run wherever level, script or font changes. ShapeRun later takes a run, or the part of it
 * on one line, and appends its glyphs. Both keep static buffers, so calls must not overlap.
 */
#include "ui/text_runs.h"

#include "ui/font_set.h"

#include <hb.h>

namespace folio::ui {

namespace {

// Unknown covers characters without an assigned script; they follow their neighbours as
// punctuation does.
bool Neutral(hb_script_t s) {
    return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
}

// Each character's script, neutrals taking the script before them (or, at the start, after).
void ResolveScripts(std::u32string_view text, std::vector<hb_script_t>& scripts) {
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    scripts.resize(text.size());
    hb_script_t last = HB_SCRIPT_COMMON;
    for (size_t i = 0; i < text.size(); ++i) {
        hb_script_t s = hb_unicode_script(unicode, text[i]);
        if (Neutral(s))
            s = last;
        // After this pass only neutrals ahead of the first real script are still COMMON.
        scripts[i] = last = s;
    }
    // The backward pass fills those from the script that follows; text with neutrals alone, such
    // as "12", becomes Latin.
    last = HB_SCRIPT_LATIN;
    for (size_t i = text.size(); i-- > 0;) {
        if (scripts[i] == HB_SCRIPT_COMMON)
            scripts[i] = last;
        last = scripts[i];
    }
}

} // namespace

bool IsSpace(char32_t c) {
    // Tab is named apart because Unicode classes it as a control character. No-break spaces count
    // as spaces too.
    return c == '\t' || hb_unicode_general_category(hb_unicode_funcs_get_default(), c) ==
                            HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR;
}

// Needs one level per character. The runs come out in logical order and cover the text without
// gaps; empty text gives none.
void ItemizeRuns(std::u32string_view text, std::span<const uint8_t> levels, FontSet& fonts,
                 std::vector<TextRun>& runs) {
    static std::vector<hb_script_t> scripts;
    ResolveScripts(text, scripts);
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    runs.clear();
    int font = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Asks for the raw script, as the resolved list no longer shows which characters were
        // neutral.
        bool neutral = Neutral(hb_unicode_script(unicode, text[i]));
        // A neutral keeps the current font if that font has it, so a space does not split a word
        // run from the next. When no font has a character, the previous font stays.
        if (i == 0 || !neutral || !fonts.At(font).Has(text[i])) {
            int f = fonts.FaceFor(text[i]);
            if (f != FontSet::kNone)
                font = f;
            else if (i == 0)
                font = 0; // the primary's missing-glyph box
        }
        auto script = static_cast<uint32_t>(scripts[i]);
        if (runs.empty() || runs.back().level != levels[i] || runs.back().script != script ||
            runs.back().font != font)
            runs.push_back({i, i + 1, levels[i], script, font});
        else
            runs.back().end = i + 1;
    }
}

void ShapeRun(std::u32string_view text, const TextRun& run, size_t begin, size_t end,
              size_t contextBegin, size_t contextEnd, FontSet& fonts,
              std::vector<ShapedGlyph>& out) {
    static hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_reset(buffer);
    const auto* context = reinterpret_cast<const uint32_t*>(text.data() + contextBegin);
    // HarfBuzz gets the whole context but shapes only the item in it: context [10, 20) with
    // characters [12, 15) passes length 10, offset 2 and count 3.
    hb_buffer_add_utf32(buffer, context, static_cast<int>(contextEnd - contextBegin),
                        static_cast<unsigned>(begin - contextBegin), static_cast<int>(end - begin));
    // For right-to-left runs HarfBuzz returns the glyphs already in visual order, so they are
    // appended as they come.
    hb_buffer_set_direction(buffer, run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, static_cast<hb_script_t>(run.script));
    hb_shape(fonts.At(run.font).Shaper(), buffer, nullptr, 0);
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
    for (unsigned i = 0; i < n; ++i) {
        // Clusters count from the start of the context: 3 with contextBegin 10 is character 13.
        size_t cluster = contextBegin + info[i].cluster;
        char32_t c = text[cluster];
        bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
        // After shaping, codepoint holds a glyph index, not a character.
        out.push_back({control ? ShapedGlyph::kInvisible : info[i].codepoint, run.font,
                       pos[i].x_advance, pos[i].x_offset, pos[i].y_offset,
                       static_cast<uint32_t>(cluster)});
    }
}

} // namespace folio::ui
