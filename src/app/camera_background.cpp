/*
 * Converts a tracker frame to RGBA, hands it to the renderer as background and then sets
 * intrinsics that match the picture as it is drawn. Pixels and picture live in the object, so the
 * pointers handed over stay valid until the next call resizes or rewrites them.
 */
#include "app/camera_background.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace folio::app {

namespace {
constexpr double kHorizontalView = 60.0; // degrees, the tracker's uncalibrated camera
}

void CameraBackground::Show(const tracking::Frame& frame) {
    if (!renderer || frame.Empty() || frame.channels < 1 || frame.channels > 4)
        return;
    size_t pixels = size_t(frame.width) * size_t(frame.height);
    rgba.resize(pixels * 4);
    const uint8_t* in = frame.pixels.data();
    int c = frame.channels;
    for (size_t i = 0; i < pixels; ++i, in += c) {
        uint8_t* out = &rgba[i * 4];
        // One or two channels count as grey, taken from the first; any further channel, alpha
        // included, is ignored.
        if (c < 3) {
            out[0] = out[1] = out[2] = in[0];
        } else { // BGR(A)
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
        out[3] = 255;
    }
    picture.width = frame.width;
    picture.height = frame.height;
    picture.rgba = rgba.data();
    picture.key = 1;
    ++picture.version;
    renderer->SetBackground(&picture);
    // The picture fills the frame, cropped to its aspect; the camera scales with it.
    double focal = 0.5 * frame.width / std::tan(kHorizontalView * 0.5 * std::numbers::pi / 180.0);
    // The larger ratio fills both sides. A 640x480 frame on a 1280x720 target gives max(2, 1.5) =
    // 2, so the focal length of about 554 becomes 1109 and 240 of the 960 scaled rows are cropped.
    double scale = std::max(double(renderer->Width()) / frame.width,
                            double(renderer->Height()) / frame.height);
    render::Intrinsics k;
    k.width = renderer->Width();
    k.height = renderer->Height();
    k.fx = k.fy = float(focal * scale);
    k.cx = 0.5f * float(k.width);
    k.cy = 0.5f * float(k.height);
    renderer->SetIntrinsics(k);
}

} // namespace folio::app
