// The pinhole camera the tracker computes poses with: OpenCV's camera matrix convention (pixel
// centres at integer coordinates, y down). Lens distortion is not modelled.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace folio::tracking {

struct CameraModel {
    double fx = 0;
    double fy = 0;
    double cx = 0;
    double cy = 0;
    // The picture the model holds for.
    int width = 0;
    int height = 0;
};

// A camera with the principal point at the centre: `focal` pixels, or when that is 0 or less, the
// focal that gives `horizontalFov` degrees across the width.
CameraModel PinholeCamera(int width, int height, double horizontalFov, double focal = 0);

// The same camera seen at another resolution (a calibration made at 1280x720 used at 640x360).
CameraModel ScaledTo(const CameraModel& camera, int width, int height);

constexpr size_t kMaxCalibrationBytes = size_t(1) << 20;

// OpenCV's camera model file (YAML or XML, as its calibration tool writes): `camera_matrix`
// (3x3), `image_width`, `image_height`; distortion coefficients are ignored. False with
// `error` as "FILE: key: message".
bool ReadCalibration(const std::filesystem::path& file, CameraModel& camera, std::string& error);

} // namespace folio::tracking
