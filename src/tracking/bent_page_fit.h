// The pose and bend of a page bent across its width (page_bend.h), fitted to the points its
// track or detection matched: the camera's view of a cylinder, where a homography can only
// average the bend away (its corners then miss by several pixels).
#pragma once

#include <array>
#include <opencv2/core.hpp>
#include <vector>

namespace folio::tracking {

struct BentPage {
    double curvature = 0;
    // OpenCV's pose of the plane through the side edges: x right, y down the page, z into it.
    cv::Vec3d rvec;
    cv::Vec3d tvec;
    double rms = 0;
    int inliers = 0;
    // Squared distances of all the points, each at most the threshold's square.
    double cost = 0;
};

struct PageShape {
    cv::Size size;      // the target image, pixels
    double width = 1;   // along the curve, world units
    cv::Matx33d camera; // OpenCV's matrix: pixel centres at integers
};

// `model` are target-image points (pixel centres), `frame` where they were found; `homography`
// (model to frame) seeds the pose and `startCurvature` the bend. Points matched elsewhere hardly
// pull it (a robust cost); those within `threshold` pixels of the fitted page are its inliers.
// False when too few points fit or the fit runs off.
bool FitBentPage(const PageShape& shape, const std::vector<cv::Point2f>& model,
                 const std::vector<cv::Point2f>& frame, const cv::Matx33d& homography,
                 double startCurvature, double threshold, BentPage& page);

// The same robust cost of a flat page under `homography`, to compare the two.
double HomographyCost(const std::vector<cv::Point2f>& model, const std::vector<cv::Point2f>& frame,
                      const cv::Matx33d& homography, double threshold);

// One target-image point (pixel centre) of the page to the frame; `rotation` is the matrix of
// the page's `rvec`.
cv::Point2f ProjectBentPoint(const PageShape& shape, const BentPage& page,
                             const cv::Matx33d& rotation, cv::Point2f model);

// Target-image points (pixel centres) of the page to the frame.
void ProjectBentPage(const PageShape& shape, const BentPage& page,
                     const std::vector<cv::Point2f>& model, std::vector<cv::Point2f>& frame);

// The homography nearest to the bent page's view over the whole page (least squares on a grid).
cv::Matx33d NearestHomography(const PageShape& shape, const BentPage& page);

// The page's corners in the frame (pixel centres): top-left, top-right, bottom-right,
// bottom-left.
std::array<cv::Point2f, 4> BentCorners(const PageShape& shape, const BentPage& page);

} // namespace folio::tracking
