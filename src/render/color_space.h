// sRGB (what images and authored colours hold) and linear light (what the renderer adds up).
#pragma once

#include "platform/engine/math.h"

#include <cmath>
#include <cstdint>

namespace folio::render {

inline float LinearFromSrgb(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

inline float SrgbFromLinear(float c) {
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
}

// Of an 8-bit value, from a table.
float LinearFromSrgb8(uint8_t c);

// Colour channels only; alpha is linear coverage in both.
inline Color LinearFromSrgb(Color c) {
    return {LinearFromSrgb(c.r), LinearFromSrgb(c.g), LinearFromSrgb(c.b), c.a};
}

} // namespace folio::render
