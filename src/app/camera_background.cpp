/*
 * Stores a picture as RGBA and makes it the renderer's background, with camera intrinsics to
 * match. Show converts a tracker frame and ShowRgba copies one, both into `source` with its size;
 * Compose then passes on that buffer, or a copy with bars in `rgba`. The renderer receives a
 * pointer into these member buffers, so the next picture is written over the memory it was given.
 */
#include "app/camera_background.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace folio::app {

namespace {
constexpr double kHorizontalView = 60.0; // degrees, the tracker's uncalibrated camera
}

void CameraBackground::Show(const tracking::Frame& frame) {
    if (!renderer || frame.Empty() || frame.channels < 1 || frame.channels > 4)
        return;
    size_t pixels = size_t(frame.width) * size_t(frame.height);
    source.resize(pixels * 4);
    const uint8_t* in = frame.pixels.data();
    int c = frame.channels;
    for (size_t i = 0; i < pixels; ++i, in += c) {
        uint8_t* out = &source[i * 4];
        // One or two channels count as grey: the first byte fills all three colours and a second
        // is skipped.
        if (c < 3) {
            out[0] = out[1] = out[2] = in[0];
        } else { // BGR(A)
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
        out[3] = 255;
    }
    sourceWidth = frame.width;
    sourceHeight = frame.height;
    Compose();
}

void CameraBackground::ShowRgba(const uint8_t* rgba, int width, int height) {
    if (!renderer || !rgba || width <= 0 || height <= 0)
        return;
    source.assign(rgba, rgba + size_t(width) * size_t(height) * 4);
    sourceWidth = width;
    sourceHeight = height;
    Compose();
}

void CameraBackground::Reshow() {
    if (renderer && sourceWidth > 0)
        Compose();
}

void CameraBackground::Compose() {
    int w = sourceWidth, h = sourceHeight;
    double frameW = renderer->Width(), frameH = renderer->Height();
    if (fit) {
        // Bars widen the picture to the frame's shape, so the renderer's fill shows all of it.
        int canvasW = std::max(w, int(std::lround(h * frameW / frameH)));
        // A 640x480 picture in a 1080x1920 frame keeps width 640 and gets height 640 * 1920 / 1080
        // = 1138, so it starts at row 329.
        int canvasH = std::max(h, int(std::lround(w * frameH / frameW)));
        rgba.assign(size_t(canvasW) * size_t(canvasH) * 4, 0);
        int x0 = (canvasW - w) / 2, y0 = (canvasH - h) / 2;
        for (int y = 0; y < h; ++y) {
            uint8_t* row = &rgba[(size_t(y + y0) * canvasW + x0) * 4];
            std::memcpy(row, &source[size_t(y) * w * 4], size_t(w) * 4);
        }
        for (size_t i = 3; i < rgba.size(); i += 4)
            rgba[i] = 255;
        picture.width = canvasW;
        picture.height = canvasH;
        picture.rgba = rgba.data();
    } else {
        picture.width = w;
        picture.height = h;
        picture.rgba = source.data();
    }
    picture.key = 1;
    ++picture.version;
    renderer->SetBackground(&picture);
    // The camera scales with the picture: to fill (cropped) or to fit (whole).
    double focal = 0.5 * w / std::tan(kHorizontalView * 0.5 * std::numbers::pi / 180.0);
    // The focal length grows by the factor the picture is drawn at. For 640x480 in 1080x1920 the
    // focal length of 554 pixels is multiplied by 1.6875 when fitted and by 4 when filling.
    double scale = fit ? std::min(frameW / w, frameH / h) : std::max(frameW / w, frameH / h);
    render::Intrinsics k;
    k.width = renderer->Width();
    k.height = renderer->Height();
    k.fx = k.fy = float(focal * scale);
    k.cx = 0.5f * float(k.width);
    k.cy = 0.5f * float(k.height);
    renderer->SetIntrinsics(k);
}

} // namespace folio::app
