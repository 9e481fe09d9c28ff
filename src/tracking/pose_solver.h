// Target pose from its four corners in the frame and the camera's intrinsics.
#pragma once

#include "tracking/camera_model.h"
#include "tracking/target_report.h"

#include <array>
#include <opencv2/core.hpp>

namespace folio::tracking {

// OpenCV's camera matrix of `camera`: pixel centres at integers, as the tracker's frames are read.
cv::Matx33d CameraMatrix(const CameraModel& camera);

// Corners in pixel-centre coordinates (top-left, top-right, bottom-right, bottom-left) of a target
// `width` wide and `height` high. The pose uses Folio's axes (see target_report.h) and is refined
// to the least reprojection error of the corners.
bool SolvePose(const std::array<cv::Point2f, 4>& corners, double width, double height,
               const CameraModel& camera, Pose& pose);

} // namespace folio::tracking
