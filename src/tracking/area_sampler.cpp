#include "tracking/area_sampler.h"

#include "tracking/quad_check.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace folio::tracking {
namespace {

constexpr int kMaxPatchSide = 64;

} // namespace

cv::Mat SampleArea(const cv::Mat& image, const cv::Matx33d& imageFromModel,
                   const std::array<cv::Point2f, 4>& area, int grid) {
    std::array<cv::Point2f, 4> quad;
    for (int i = 0; i < 4; ++i) {
        quad[i] = Project(imageFromModel, area[i]);
    }
    // Sample about one point per image pixel first, then average down to the grid.
    const cv::Rect box = cv::boundingRect(std::vector<cv::Point2f>(quad.begin(), quad.end()));
    const int w = std::clamp(box.width, grid, kMaxPatchSide);
    const int h = std::clamp(box.height, grid, kMaxPatchSide);
    const cv::Point2f a = area[0];
    const cv::Point2f b = area[2];
    const double sx = (b.x - a.x) / w;
    const double sy = (b.y - a.y) / h;
    // Patch pixel i covers the area's continuous span [i, i + 1) * sx from its left edge.
    const cv::Matx33d modelFromPatch(sx, 0, a.x + 0.5 * sx, 0, sy, a.y + 0.5 * sy, 0, 0, 1);
    cv::Mat patch;
    cv::warpPerspective(image, patch, cv::Mat(imageFromModel * modelFromPatch), cv::Size(w, h),
                        cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    cv::Mat cells;
    cv::resize(patch, cells, cv::Size(grid, grid), 0, 0, cv::INTER_AREA);
    cv::Mat out;
    cells.convertTo(out, CV_32F);
    return out;
}

} // namespace folio::tracking
