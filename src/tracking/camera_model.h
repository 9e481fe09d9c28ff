// The pinhole camera the tracker computes poses with: the engine's one camera model, in its pixel
// convention (pixel centres at half-integers, y down). OpenCV's matrix, with centres at integers,
// is made from it only where OpenCV is called. Lens distortion is not modelled.
#pragma once

#include "platform/ar/camera_intrinsics.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace folio::tracking {

using CameraModel = CameraIntrinsics;

// A camera with the principal point at the centre: `focal` pixels, or when that is 0 or less, the
// focal that gives `horizontalFov` degrees across the width.
CameraModel PinholeCamera(int width, int height, double horizontalFov, double focal = 0);

// The same camera seen at another resolution (a calibration made at 1280x720 used at 640x360).
CameraModel ScaledTo(const CameraModel& camera, int width, int height);

constexpr size_t kMaxCalibrationBytes = size_t(1) << 20;

// OpenCV's camera model file (YAML or XML, as its calibration tool writes): `camera_matrix`
// (3x3, pixel centres at integers, moved here to half-integers), `image_width`, `image_height`;
// distortion coefficients are ignored. False with
// `error` as "FILE: key: message".
bool ReadCalibration(const std::filesystem::path& file, CameraModel& camera, std::string& error);

} // namespace folio::tracking
