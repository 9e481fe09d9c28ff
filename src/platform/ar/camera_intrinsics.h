// The pinhole model of the camera whose picture the tracker sees; target poses are computed with
// it, so content drawn over the camera picture must be projected with it too.
//
// Pixel coordinates follow OpenCV's camera matrix: x right, y down, the centre of the top-left
// pixel at (0, 0), the picture spanning -0.5 .. width - 0.5. Camera space is Folio's: +X right,
// +Y up, the camera looking along +Z (OpenCV's camera frame with y negated). A point (X, Y, Z)
// of camera space, Z > 0, lands on pixel
//     u = cx + fx * X / Z,    v = cy - fy * Y / Z.
// No lens distortion: frames are used as they come, and the tracker's poses absorb what little a
// phone lens has.
#pragma once

namespace folio {

struct CameraIntrinsics {
    float fx = 0;
    float fy = 0;
    float cx = 0;
    float cy = 0;
    // The picture these hold for, in pixels.
    int width = 0;
    int height = 0;
};

} // namespace folio
