// Following one target from frame to frame: optical flow on the previous frame predicts where the
// target went (robust to fast motion), then its points are aligned against the target image
// itself (no drift, whatever the length of the track).
#pragma once

#include "tracking/bent_page_fit.h"
#include "tracking/patch_aligner.h"
#include "tracking/target_model.h"

#include <opencv2/core.hpp>
#include <vector>

namespace folio::tracking {

// One frame as the trackers share it.
struct FrameImages {
    cv::Mat gray;
    // Optical-flow pyramid of the half-size frame (pixel (x, y) there is (2x, 2y) here).
    std::vector<cv::Mat> halfPyramid;

    void Build(cv::Mat grayFrame);
    bool Empty() const { return gray.empty(); }
};

struct Refinement {
    bool ok = false;
    cv::Matx33d homography = cv::Matx33d::eye();
    int attempted = 0;
    int inliers = 0;
    // The page's brightness in the frame over its brightness in the target image.
    double gain = 1;
    // Every point that aligned (model level-0 coordinates) and where it aligned in the frame.
    std::vector<cv::Point2f> modelPoints;
    std::vector<cv::Point2f> framePoints;
};

// Points of the model worth tracking under homography `h`, in level-0 model coordinates, from
// the pyramid level whose scale is closest to the frame's.
struct PointSelection {
    int level = 0;
    std::vector<cv::Point2f> points;
};
PointSelection SelectTrackPoints(const TargetModel& model, const cv::Matx33d& h, cv::Size frame,
                                 int margin, int most);

// Where a bent page's points lie off the homography nearest to it (frame pixels), from its last
// fit: alignment starts there, as the bend is too far from any homography for it to converge.
struct BendField {
    PageShape shape;
    BentPage page;
    cv::Matx33d nearest = cv::Matx33d::eye();
    cv::Matx33d rotation = cv::Matx33d::eye(); // of page.rvec
    cv::Point2f At(cv::Point2f model) const;
};

// Aligns the model's points to `gray` starting from `guess` (moved by `bend` when given) and
// fits the homography to them.
Refinement RefineHomography(const TargetModel& model, const cv::Mat& gray, const cv::Matx33d& guess,
                            const AlignParams& params = {}, const BendField* bend = nullptr);

// Where the target, at `previous` in `before`, is in `now`; `guess` seeds the flow.
bool PredictByFlow(const TargetModel& model, const FrameImages& before, const FrameImages& now,
                   const cv::Matx33d& previous, const cv::Matx33d& guess, cv::Matx33d& predicted);

// A full step: flow prediction when there is a previous frame, then refinement.
Refinement FollowTarget(const TargetModel& model, const FrameImages& before, const FrameImages& now,
                        const cv::Matx33d& previous, const cv::Matx33d& guess,
                        const BendField* bend = nullptr);

// True when the target's outline under `h` is a plausible view that overlaps the frame.
bool PlausibleInFrame(const TargetModel& model, const cv::Matx33d& h, cv::Size frame);

} // namespace folio::tracking
