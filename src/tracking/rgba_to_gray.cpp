/*
 * Converts RGBA to 8-bit gray with integer weights, ignoring alpha. Where WebAssembly SIMD is
 * available, blocks of 16 pixels take the vector path and the scalar loop finishes the remainder;
 * both use the same sum and shift, so a pixel's gray does not depend on its path.
 */
#include "tracking/rgba_to_gray.h"

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace folio::tracking {
namespace {

// OpenCV's fixed-point weights for 8-bit gray (15 bits) and its rounding.
constexpr std::uint32_t kRed = 9798, kGreen = 19235, kBlue = 3735, kShift = 15;
constexpr std::uint32_t kHalf = 1u << (kShift - 1);

// The weights add up to 32768, so white gives (255 * 32768 + 16384) >> 15 = 255 and the cast
// cannot overflow.
std::uint8_t GrayOf(const std::uint8_t* p) {
    return static_cast<std::uint8_t>((p[0] * kRed + p[1] * kGreen + p[2] * kBlue + kHalf) >>
                                     kShift);
}

#ifdef __wasm_simd128__
// Four RGBA pixels, one per 32-bit lane, to four grays in those lanes.
v128_t GrayOfFour(v128_t pixels) {
    // Lanes are little-endian: red is the lowest byte, and alpha, the highest, is never picked
    // out.
    const v128_t byte = wasm_i32x4_splat(0xff);
    v128_t sum = wasm_i32x4_splat(kHalf);
    sum = wasm_i32x4_add(sum, wasm_i32x4_mul(wasm_v128_and(pixels, byte), wasm_i32x4_splat(kRed)));
    sum = wasm_i32x4_add(sum, wasm_i32x4_mul(wasm_v128_and(wasm_u32x4_shr(pixels, 8), byte),
                                             wasm_i32x4_splat(kGreen)));
    sum = wasm_i32x4_add(sum, wasm_i32x4_mul(wasm_v128_and(wasm_u32x4_shr(pixels, 16), byte),
                                             wasm_i32x4_splat(kBlue)));
    return wasm_u32x4_shr(sum, kShift);
}
#endif

} // namespace

void RgbaToGray(const std::uint8_t* rgba, std::size_t pixels, std::uint8_t* gray) {
    std::size_t i = 0;
#ifdef __wasm_simd128__
    for (; i + 16 <= pixels; i += 16) {
        const std::uint8_t* in = rgba + i * 4;
        // Each lane holds at most 255, so both saturating narrowings keep the values, and the
        // pixel order, intact.
        const v128_t low = wasm_i16x8_narrow_i32x4(GrayOfFour(wasm_v128_load(in)),
                                                   GrayOfFour(wasm_v128_load(in + 16)));
        const v128_t high = wasm_i16x8_narrow_i32x4(GrayOfFour(wasm_v128_load(in + 32)),
                                                    GrayOfFour(wasm_v128_load(in + 48)));
        wasm_v128_store(gray + i, wasm_u8x16_narrow_i16x8(low, high));
    }
#endif
    for (; i < pixels; ++i) {
        gray[i] = GrayOf(rgba + i * 4);
    }
}

} // namespace folio::tracking
