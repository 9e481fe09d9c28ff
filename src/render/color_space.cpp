/*
 * Decodes an 8-bit sRGB channel by table, so std::pow runs only while the first call fills 256
 * entries.
 */
#include "render/color_space.h"

#include <array>

namespace folio::render {

float LinearFromSrgb8(uint8_t c) {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = LinearFromSrgb(float(i) / 255);
        return t;
    }();
    return table[c];
}

} // namespace folio::render
