// The page's camera pictures (RGBA) to the tracker's gray in one pass, rounding as OpenCV's
// cvtColor does, so the browser tracks the same pixels as the desktop.
#pragma once

#include <cstddef>
#include <cstdint>

namespace folio::tracking {

void RgbaToGray(const std::uint8_t* rgba, std::size_t pixels, std::uint8_t* gray);

} // namespace folio::tracking
