// Drift-free refinement of tracked points: for each point a small template is rendered from the
// target image as the current homography says it should look, and aligned to the frame by
// Lucas-Kanade on brightness-normalised patches (so lighting changes do not bias it).
#pragma once

#include <opencv2/core.hpp>
#include <vector>

namespace folio::tracking {

struct AlignParams {
    int radius = 5;
    int maxIterations = 12;
    double maxShift = 5;
    double minCorrelation = 0.6;
    // Most points a homography refinement aligns (see RefineHomography).
    int mostPoints = 96;
};

struct AlignResult {
    cv::Point2f position;
    float correlation = 0;
    // Mean brightness of the template and of the matched frame patch (for lighting estimates).
    float templateMean = 0;
    float frameMean = 0;
    bool ok = false;
};

// `frameFromLevel` maps `level` image pixels to frame pixels (pixel-centre coordinates); points
// are frame positions predicted for the template centres.
void AlignPatches(const cv::Mat& level, const cv::Matx33d& frameFromLevel, const cv::Mat& frame,
                  const std::vector<cv::Point2f>& predicted, const AlignParams& params,
                  std::vector<AlignResult>& results);

} // namespace folio::tracking
