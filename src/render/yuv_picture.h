// The recorder's colour conversion: swscale's general path costs more than the H.264 encoder
// itself at 720p, and a frame never needs scaling on the way to the film.
#pragma once

#include <cstdint>

namespace folio::render {

struct YuvPlanes {
    uint8_t* y;
    uint8_t* u;
    uint8_t* v;
    int yStride, uStride, vStride;
};

// RGBA8 (rows top first, alpha ignored) to 4:2:0 YUV in BT.709 studio range; even sides.
// Each chroma sample is that of its 2x2 block's mean colour.
void RgbaToYuv420(const uint8_t* rgba, int width, int height, const YuvPlanes& out);

} // namespace folio::render
