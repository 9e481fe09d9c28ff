// Target pose from its four corners in the frame and the camera's intrinsics.
#pragma once

#include "tracking/target_report.h"

#include <array>
#include <opencv2/core.hpp>

namespace folio::tracking {

struct CameraIntrinsics {
    double focal = 0;
    // Principal point in pixel-centre coordinates.
    cv::Point2d centre;
};

// Pinhole camera for a frame; focalLength <= 0 gives a 60 degree horizontal view.
CameraIntrinsics DefaultIntrinsics(cv::Size frame, double focalLength);

// Corners in pixel-centre coordinates (top-left, top-right, bottom-right, bottom-left) of a target
// `width` wide and `height` high. The pose uses Folio's axes (see target_report.h).
bool SolvePose(const std::array<cv::Point2f, 4>& corners, double width, double height,
               const CameraIntrinsics& camera, Pose& pose);

} // namespace folio::tracking
