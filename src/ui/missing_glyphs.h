// The characters of a text that no font here draws: they would show as boxes.
#pragma once

#include <string_view>
#include <vector>

namespace folio::ui {

class FontSet;

// Each missing character once, in the order met; controls and invisible format characters are
// never missing.
void MissingGlyphs(FontSet& fonts, std::string_view text, std::vector<char32_t>& missing);

} // namespace folio::ui
