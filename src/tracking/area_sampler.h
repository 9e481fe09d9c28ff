// Mean brightness over a coarse grid of a rectangle of the target image, as seen in some image
// through a homography. Used for the button references and for what the camera shows there.
#pragma once

#include <array>
#include <opencv2/core.hpp>

namespace folio::tracking {

// `area` is an axis-aligned rectangle in model pixel-centre coordinates (top-left, top-right,
// bottom-right, bottom-left); the result is grid x grid, CV_32F.
cv::Mat SampleArea(const cv::Mat& image, const cv::Matx33d& imageFromModel,
                   const std::array<cv::Point2f, 4>& area, int grid);

} // namespace folio::tracking
