/*
 * Keeps one RGBA picture that the host writes in place: Buffer sizes the memory, Commit marks its
 * contents ready and stores their time, and Take turns them into one gray byte per pixel and
 * clears the mark.
 */
#include "tracking/pushed_frames.h"

#include "tracking/rgba_to_gray.h"

#include <cstddef>

namespace folio::tracking {

std::uint8_t* PushedFrames::Buffer(int w, int h) {
    if (w <= 0 || h <= 0)
        return nullptr;
    if (w != width || h != height) {
        width = w;
        height = h;
        // A commit made at the old size refers to pixels that the assignment below wipes.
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
    frame.channels = 1;
    frame.pixels.resize(rgba.size() / 4);
    RgbaToGray(rgba.data(), frame.pixels.size(), frame.pixels.data());
    time = committedTime;
    return true;
}

PushedFrames& PageCamera() {
    static PushedFrames camera;
    return camera;
}

} // namespace folio::tracking
