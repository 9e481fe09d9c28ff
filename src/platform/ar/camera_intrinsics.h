// The one pinhole camera model: the camera whose picture the tracker sees (target poses are
// computed with it, so content drawn over the picture is projected with it too), and the
// renderer's camera when there is no tracker.
//
// Pixel coordinates are continuous: x right, y down, the picture spanning 0 .. width and
// 0 .. height, the centre of the top-left pixel at (0.5, 0.5). Camera space is Folio's: +X right,
// +Y up, the camera looking along +Z. A point (X, Y, Z) of camera space, Z > 0, lands on
//     u = cx + fx * X / Z,    v = cy - fy * Y / Z.
// OpenCV's camera matrix puts pixel centres at integers; the tracker converts at its edge.
// No lens distortion: frames are used as they come, and the tracker's poses absorb what little a
// phone lens has.
#pragma once

#include <algorithm>
#include <cmath>

namespace folio {

struct CameraIntrinsics {
    float fx = 1;
    float fy = 1;
    float cx = 0;
    float cy = 0;
    // The picture these hold for, in pixels.
    int width = 1;
    int height = 1;

    // Square pixels, the principal point in the centre, `verticalDegrees` from top to bottom.
    static CameraIntrinsics FromFieldOfView(float verticalDegrees, int width, int height) {
        const float half =
            std::clamp(verticalDegrees, 1.0f, 179.0f) * 0.5f * (3.14159265358979323846f / 180.0f);
        CameraIntrinsics k;
        k.width = width;
        k.height = height;
        k.fy = 0.5f * float(height) / std::tan(half);
        k.fx = k.fy;
        k.cx = 0.5f * float(width);
        k.cy = 0.5f * float(height);
        return k;
    }
};

} // namespace folio
