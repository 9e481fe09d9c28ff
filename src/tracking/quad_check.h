// Plausibility of a target's outline in a frame: a homography that RANSAC accepts can still fold,
// mirror or collapse the target, which no real view of a flat page does.
#pragma once

#include <array>
#include <opencv2/core.hpp>

namespace folio::tracking {

struct QuadLimits {
    double minArea = 900;
    double minSide = 12;
    // Longest over shortest of two opposite sides; steeper views are not trusted.
    double maxSideRatio = 6;
};

// Corners in order top-left, top-right, bottom-right, bottom-left of the target.
bool IsSaneQuad(const std::array<cv::Point2f, 4>& corners, const QuadLimits& limits = {});

// Maps points through a homography; false if one falls behind the camera (w <= 0).
bool ProjectPoints(const cv::Matx33d& h, const std::array<cv::Point2f, 4>& in,
                   std::array<cv::Point2f, 4>& out);

cv::Point2f Project(const cv::Matx33d& h, cv::Point2f p);

// Frame pixels per model pixel around a model point.
double LocalScale(const cv::Matx33d& h, cv::Point2f p);

} // namespace folio::tracking
