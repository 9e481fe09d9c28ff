// What canvases hand the renderer: textured, tinted quads in screen pixels, drawn after the 3D pass
// and sprites, in list order (later on top).
#pragma once

#include "platform/engine/assets.h"
#include "platform/engine/math.h"

#include <cstdint>
#include <vector>

namespace folio::render {

// CPU pixels the caller owns until the frame is drawn (text runs, video frames). Straight alpha,
// RGBA8, rows top to bottom. `key` names the texture across frames; a new `version` re-uploads it.
struct PixelImage {
    int width = 0;
    int height = 0;
    const uint8_t* rgba = nullptr;
    uint64_t key = 0;
    uint64_t version = 0;
    int pageElement = 0; // a film's picture in the page's element, in place of rgba
};

struct ScreenQuad {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0; // pixels from the top-left corner, y down
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1; // texture coordinates, v down
    Color color{1, 1, 1, 1};              // multiplies the texture
    const Sprite* sprite = nullptr;       // decoded and cached by the renderer, or
    const PixelImage* pixels = nullptr;   // caller-owned pixels; neither: a solid colour
};

using ScreenQuadList = std::vector<ScreenQuad>; // cleared, not freed, each frame

} // namespace folio::render
