// Where a line may end, by the Unicode line breaking rules: libunibreak on the desktop;
// line_breaks_web.cpp in the browser build, which keeps the opportunities books need (spaces,
// after hyphens, between CJK ideographs) because Debian's archive serves no libunibreak source.
#pragma once

#include <string_view>
#include <vector>

namespace folio::ui {

enum class BreakAfter : char { Must, Allowed, Never };

// One entry per character: may the line end after it.
void LineBreaks(std::u32string_view text, std::vector<BreakAfter>& breaks);

} // namespace folio::ui
