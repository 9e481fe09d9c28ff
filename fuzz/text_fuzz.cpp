// Any bytes as a Text's string, drawn in a box the first bytes size: whatever the string (bidi
// controls, marks, broken UTF-8, a box narrower than a letter), the picture stays inside the box.
#include "ui/font_set.h"
#include "ui/text_raster.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    folio::ui::FontSet* fonts = folio::ui::FontSet::Default();
    if (!fonts || size < 3)
        return 0;
    int pixels = 2 + data[0] % 64;
    float width = 1.0f + static_cast<float>(data[1]) * 3;
    float height = 1.0f + static_cast<float>(data[2]) * 2;
    auto alignment = static_cast<folio::TextAnchor>(data[0] / 64 % 3 + 3 * (data[1] % 3));
    std::string_view text(reinterpret_cast<const char*>(data) + 3, size - 3);
    folio::ui::TextImage image;
    folio::ui::RasterText(*fonts, text, pixels, width, height, alignment, image);
    if (image.width > 0 &&
        (image.left < 0 || image.top < 0 || image.left + image.width > static_cast<int>(width) ||
         image.top + image.height > static_cast<int>(height) ||
         image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4))
        __builtin_trap();
    return 0;
}
