#include "render/yuv_picture.h"

namespace folio::render {

namespace {

// BT.709 weights in 16-bit arithmetic throughout (the largest sum is 56 228), so the loops
// vectorize on plain SSE2.
inline uint8_t Luma(const uint8_t* p) {
    return uint8_t(
               uint16_t(uint16_t(47 * p[0]) + uint16_t(157 * p[1]) + uint16_t(16 * p[2]) + 128) >>
               8) +
           16;
}

// r, g and b are a 2x2 block's mean.
inline uint8_t BlueDifference(int16_t r, int16_t g, int16_t b) {
    return uint8_t((int16_t(-26 * r - 86 * g + 112 * b + 128) >> 8) + 128);
}
inline uint8_t RedDifference(int16_t r, int16_t g, int16_t b) {
    return uint8_t((int16_t(112 * r - 102 * g - 10 * b + 128) >> 8) + 128);
}

inline int16_t Mean(int a, int b, int c, int d) {
    return int16_t((a + b + c + d + 2) >> 2);
}

} // namespace

// Luma and chroma in separate passes: each is a plain loop the compiler can vectorize.
void RgbaToYuv420(const uint8_t* rgba, int width, int height, const YuvPlanes& out) {
    const long row = long(width) * 4;
    for (int j = 0; j < height; ++j) {
        const uint8_t* p = rgba + j * row;
        uint8_t* y = out.y + long(j) * out.yStride;
        for (int i = 0; i < width; ++i)
            y[i] = Luma(p + i * 4);
    }
    for (int j = 0; j < height; j += 2) {
        const uint8_t* a = rgba + j * row;
        const uint8_t* b = a + row;
        uint8_t* u = out.u + long(j / 2) * out.uStride;
        uint8_t* v = out.v + long(j / 2) * out.vStride;
        for (int i = 0; i < width / 2; ++i) {
            const uint8_t* p = a + i * 8;
            const uint8_t* q = b + i * 8;
            int16_t r = Mean(p[0], p[4], q[0], q[4]);
            int16_t g = Mean(p[1], p[5], q[1], q[5]);
            int16_t bl = Mean(p[2], p[6], q[2], q[6]);
            u[i] = BlueDifference(r, g, bl);
            v[i] = RedDifference(r, g, bl);
        }
    }
}

} // namespace folio::render
