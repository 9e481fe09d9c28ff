// The Unicode bidi algorithm: FriBidi resolves a paragraph's embedding levels; a line's runs are
// then put in visual order.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace folio::ui {

// One level per character (odd: right to left); returns the paragraph's own level, set by its
// first strong character (0 when it has none).
int BidiLevels(std::u32string_view paragraph, std::vector<uint8_t>& levels);

// `order` lists the runs left to right: each maximal sequence at or above a level is reversed,
// from the highest level down to the lowest odd one.
void VisualOrder(std::span<const uint8_t> runLevels, std::vector<int>& order);

} // namespace folio::ui
