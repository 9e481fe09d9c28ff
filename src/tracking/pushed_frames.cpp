#include "tracking/pushed_frames.h"

#include <cstddef>

namespace folio::tracking {

std::uint8_t* PushedFrames::Buffer(int w, int h) {
    if (w <= 0 || h <= 0)
        return nullptr;
    if (w != width || h != height) {
        width = w;
        height = h;
        pending = false;
        rgba.assign(std::size_t(w) * std::size_t(h) * 4, 0);
    }
    return rgba.data();
}

bool PushedFrames::Commit(int w, int h, double time) {
    if (w != width || h != height || rgba.empty())
        return false;
    committedTime = time;
    pending = true;
    return true;
}

bool PushedFrames::Take(Frame& frame, double& time) {
    if (!pending)
        return false;
    pending = false;
    frame.width = width;
    frame.height = height;
    frame.channels = 4;
    frame.pixels.resize(rgba.size());
    const std::uint8_t* in = rgba.data();
    std::uint8_t* out = frame.pixels.data();
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        out[i] = in[i + 2];
        out[i + 1] = in[i + 1];
        out[i + 2] = in[i];
        out[i + 3] = in[i + 3];
    }
    time = committedTime;
    return true;
}

PushedFrames& PageCamera() {
    static PushedFrames camera;
    return camera;
}

} // namespace folio::tracking
