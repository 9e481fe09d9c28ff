// Where a line may end, by the Unicode line breaking rules (libunibreak).
#pragma once

#include <string_view>
#include <vector>

namespace folio::ui {

enum class BreakAfter : char { Must, Allowed, Never };

// One entry per character: may the line end after it.
void LineBreaks(std::u32string_view text, std::vector<BreakAfter>& breaks);

} // namespace folio::ui
