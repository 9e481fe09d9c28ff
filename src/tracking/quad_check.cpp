/*
 * Judges whether four mapped corners can outline a flat page seen from its front, and does the
 * mapping through a homography. IsSaneQuad tests the turns first, because its area sum relies on a
 * convex outline.
 */
#include "tracking/quad_check.h"

#include <algorithm>
#include <cmath>

namespace folio::tracking {
namespace {

// Twice the signed area of triangle abc, positive when it turns clockwise with y down: (0,0),
// (10,0), (10,10) gives 100.
double Cross(cv::Point2f a, cv::Point2f b, cv::Point2f c) {
    return static_cast<double>(b.x - a.x) * (c.y - b.y) -
           static_cast<double>(b.y - a.y) * (c.x - b.x);
}

double Length(cv::Point2f a, cv::Point2f b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

bool SideRatioOk(double a, double b, double limit) {
    return std::max(a, b) <= limit * std::min(a, b);
}

} // namespace

bool IsSaneQuad(const std::array<cv::Point2f, 4>& c, const QuadLimits& limits) {
    // In image coordinates (y down) the target's corner order turns clockwise: every turn is
    // positive. A mirrored or folded outline has a negative one.
    for (int i = 0; i < 4; ++i) {
        if (Cross(c[i], c[(i + 1) % 4], c[(i + 2) % 4]) <= 0) {
            return false;
        }
    }
    const double area = 0.5 * (Cross(c[0], c[1], c[2]) + Cross(c[2], c[3], c[0]));
    if (area < limits.minArea) {
        return false;
    }
    std::array<double, 4> side{};
    for (int i = 0; i < 4; ++i) {
        side[i] = Length(c[i], c[(i + 1) % 4]);
        if (side[i] < limits.minSide) {
            return false;
        }
    }
    return SideRatioOk(side[0], side[2], limits.maxSideRatio) &&
           SideRatioOk(side[1], side[3], limits.maxSideRatio);
}

cv::Point2f Project(const cv::Matx33d& h, cv::Point2f p) {
    const cv::Vec3d v = h * cv::Vec3d(p.x, p.y, 1);
    return {static_cast<float>(v[0] / v[2]), static_cast<float>(v[1] / v[2])};
}

bool ProjectPoints(const cv::Matx33d& h, const std::array<cv::Point2f, 4>& in,
                   std::array<cv::Point2f, 4>& out) {
    for (int i = 0; i < 4; ++i) {
        const cv::Vec3d v = h * cv::Vec3d(in[i].x, in[i].y, 1);
        // Tested before the divide, so on failure out may be partly filled. The sign of h matters
        // here: negating h leaves Project's result unchanged but fails this test.
        if (v[2] <= 1e-9) {
            return false;
        }
        out[i] = {static_cast<float>(v[0] / v[2]), static_cast<float>(v[1] / v[2])};
    }
    return true;
}

double LocalScale(const cv::Matx33d& h, cv::Point2f p) {
    const cv::Point2f o = Project(h, p);
    const cv::Point2f dx = Project(h, p + cv::Point2f(1, 0)) - o;
    const cv::Point2f dy = Project(h, p + cv::Point2f(0, 1)) - o;
    // The root of the area that one model pixel covers in the frame: steps mapped to 2 and 0.5 px
    // at right angles give 1.
    return std::sqrt(std::abs(static_cast<double>(dx.x) * dy.y - static_cast<double>(dx.y) * dy.x));
}

} // namespace folio::tracking
