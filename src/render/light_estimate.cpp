#include "render/light_estimate.h"

#include "render/color_space.h"

#include <algorithm>

namespace folio::render {

namespace {

constexpr int kGrid = 24;            // samples across and down: enough for a mean
constexpr float kMiddleGrey = 0.18f; // the mean an exposed camera aims for
constexpr float kFollow = 0.1f;      // of the way to a new picture's estimate per frame

} // namespace

void LightEstimate::Update(const PixelImage* p) {
    if (!p || !p->rgba || p->width <= 0 || p->height <= 0) {
        scale = 1;
        tint = Vector3::One();
        seen = false;
        return;
    }
    Vector3 sum;
    for (int j = 0; j < kGrid; ++j) {
        int y = (2 * j + 1) * p->height / (2 * kGrid);
        for (int i = 0; i < kGrid; ++i) {
            int x = (2 * i + 1) * p->width / (2 * kGrid);
            const uint8_t* px = p->rgba + (size_t(y) * size_t(p->width) + size_t(x)) * 4;
            sum += Vector3{LinearFromSrgb8(px[0]), LinearFromSrgb8(px[1]), LinearFromSrgb8(px[2])};
        }
    }
    Vector3 mean = sum / float(kGrid * kGrid);
    float luminance = 0.2126f * mean.x + 0.7152f * mean.y + 0.0722f * mean.z;
    float s = std::clamp(luminance / kMiddleGrey, 0.15f, 2.5f);
    Vector3 t = luminance > 1e-4f ? mean / luminance : Vector3::One();
    t = {std::clamp(t.x, 0.5f, 1.5f), std::clamp(t.y, 0.5f, 1.5f), std::clamp(t.z, 0.5f, 1.5f)};
    if (!seen) {
        scale = s;
        tint = t;
        seen = true;
        return;
    }
    scale += (s - scale) * kFollow;
    tint += (t - tint) * kFollow;
}

} // namespace folio::render
