/*
 * Finds where a known target went between two frames, as a homography from level-0 model pixels to
 * frame pixels. FollowTarget first lets optical flow improve the caller's guess, then aligns
 * patches of the target image around the predicted points and fits the final homography with
 * RANSAC. Both stages draw their points from SelectTrackPoints, which picks the pyramid level
 * nearest to the target's size in the frame. A failed flow step only costs the better starting
 * point, while a failed alignment or an implausible outline fails the whole step.
 */
#include "tracking/target_track.h"

#include "tracking/quad_check.h"

#include <algorithm>
#include <cmath>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

namespace folio::tracking {
namespace {

constexpr int kMostPoints = 64;
constexpr int kMinPoints = 8;
constexpr double kMinInlierShare = 0.3;
constexpr double kRefineThreshold = 1.5;
constexpr double kBentRefineThreshold = 4.0;
constexpr double kFlowThreshold = 3.0;
constexpr float kMaxFlowError = 30.0f;
const cv::Size kFlowWindow(11, 11);
constexpr int kFlowLevels = 2;

cv::Matx33d LevelToModel(int level) {
    const double f = static_cast<double>(1 << level);
    return {f, 0, 0, 0, f, 0, 0, 0, 1};
}

// Takes a copy because nth_element reorders it. An even count gives the upper middle value, so 1,
// 2, 3, 4 yields 3; no values give 1, a neutral gain.
double Median(std::vector<double> values) {
    if (values.empty()) {
        return 1;
    }
    auto mid = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

// On failure `h` keeps what the caller had in it. On success `inliers` has one flag per input
// pair, in the same order.
bool FitHomography(const std::vector<cv::Point2f>& from, const std::vector<cv::Point2f>& to,
                   double threshold, cv::Matx33d& h, std::vector<std::uint8_t>& inliers) {
    if (from.size() < static_cast<std::size_t>(kMinPoints)) {
        return false;
    }
    const cv::Mat fit = cv::findHomography(from, to, cv::RANSAC, threshold, inliers, 500, 0.995);
    if (fit.empty()) {
        return false;
    }
    h = cv::Matx33d(fit);
    return true;
}

} // namespace

void FrameImages::Build(cv::Mat grayFrame) {
    gray = std::move(grayFrame);
    cv::Mat half;
    cv::pyrDown(gray, half);
    // The window and level count must suit the later calcOpticalFlowPyrLK call, which reads these
    // prebuilt levels directly.
    cv::buildOpticalFlowPyramid(half, halfPyramid, kFlowWindow, kFlowLevels, true);
}

PointSelection SelectTrackPoints(const TargetModel& model, const cv::Matx33d& h, cv::Size frame,
                                 int margin, int most) {
    PointSelection selection;
    const cv::Point2f centre(model.size.width * 0.5f, model.size.height * 0.5f);
    const double scale = LocalScale(h, centre);
    const int levels = static_cast<int>(model.pyramid.size());
    // A target shown at a quarter of its model size has scale 0.25, and log2(4) picks level 2. One
    // shown larger than the model gives a negative number and is held at level 0. The model's
    // pyramid must be decoded by now, or the upper bound would be -1.
    selection.level =
        scale > 0 ? std::clamp(static_cast<int>(std::lround(std::log2(1.0 / scale))), 0, levels - 1)
                  : 0;
    std::vector<cv::Point2f> visible;
    for (const cv::Point2f& p : model.trackPoints[selection.level]) {
        const cv::Vec3d v = h * cv::Vec3d(p.x, p.y, 1);
        // Such a point has no valid image under `h`; dividing by a negative value would still give
        // a believable position.
        if (v[2] <= 0) {
            continue;
        }
        const double x = v[0] / v[2];
        const double y = v[1] / v[2];
        if (x >= margin && y >= margin && x < frame.width - margin && y < frame.height - margin) {
            visible.push_back(p);
        }
    }
    // Evenly spaced picks keep the same points from frame to frame.
    const std::size_t n = visible.size();
    const std::size_t keep = std::min<std::size_t>(n, most);
    for (std::size_t i = 0; i < keep; ++i) {
        // With 100 visible points and 40 to keep this takes indices 0, 2, 5, 7 and so on up to 97.
        // When nothing is visible the loop does not run, so there is no division by zero.
        selection.points.push_back(visible[i * n / keep]);
    }
    return selection;
}

cv::Point2f BendField::At(cv::Point2f model) const {
    const cv::Point2f bent = ProjectBentPoint(shape, page, rotation, model);
    const cv::Vec3d flat = nearest * cv::Vec3d(model.x, model.y, 1);
    return bent - cv::Point2f(static_cast<float>(flat[0] / flat[2]),
                              static_cast<float>(flat[1] / flat[2]));
}

Refinement RefineHomography(const TargetModel& model, const cv::Mat& gray, const cv::Matx33d& guess,
                            const AlignParams& params, const BendField* bend) {
    Refinement out;
    // Leaves room for the patch radius plus the largest shift, so that a patch near the border can
    // move without leaving the frame.
    const int margin = params.radius + static_cast<int>(params.maxShift) + 2;
    const PointSelection sel =
        SelectTrackPoints(model, guess, gray.size(), margin, params.mostPoints);
    out.attempted = static_cast<int>(sel.points.size());
    if (out.attempted < kMinPoints) {
        return out;
    }
    std::vector<cv::Point2f> predicted;
    cv::perspectiveTransform(sel.points, predicted, cv::Mat(guess));
    // The templates are drawn through `guess`: a point moved by the bend shows the model where
    // `guess` takes it back to.
    std::vector<cv::Point2f> centres = sel.points;
    if (bend != nullptr) {
        for (std::size_t i = 0; i < predicted.size(); ++i) {
            predicted[i] += bend->At(sel.points[i]);
        }
        cv::perspectiveTransform(predicted, centres, cv::Mat(guess.inv()));
    }
    std::vector<AlignResult> aligned;
    // The product takes level pixels straight to the frame: on level 2, (10, 5) first becomes (40,
    // 20) in the model and then goes through `guess`.
    AlignPatches(model.pyramid[sel.level], guess * LevelToModel(sel.level), gray, predicted, params,
                 aligned);
    std::vector<cv::Point2f> from;
    std::vector<cv::Point2f> to;
    std::vector<double> ratios;
    for (std::size_t i = 0; i < aligned.size(); ++i) {
        if (aligned[i].ok) {
            from.push_back(centres[i]);
            to.push_back(aligned[i].position);
            // The floor of 1 keeps a nearly black template from giving a huge ratio. `from`, `to`
            // and `ratios` grow together, so the inlier flags index all three.
            ratios.push_back(aligned[i].frameMean / std::max(aligned[i].templateMean, 1.0f));
        }
    }
    std::vector<std::uint8_t> inliers;
    // A bent page's points stray from any homography by a few pixels: within the threshold for
    // a flat one, few would fit and RANSAC would run all its rounds.
    const double threshold = bend != nullptr ? kBentRefineThreshold : kRefineThreshold;
    if (!FitHomography(from, to, threshold, out.homography, inliers)) {
        return out;
    }
    std::vector<double> inlierRatios;
    for (std::size_t i = 0; i < inliers.size(); ++i) {
        if (inliers[i] != 0) {
            inlierRatios.push_back(ratios[i]);
        }
    }
    out.inliers = static_cast<int>(inlierRatios.size());
    out.gain = Median(inlierRatios);
    // Measured against the points attempted, not those that aligned: 64 attempted need 20 inliers,
    // while 20 attempted fall back to the minimum of 8.
    out.ok = out.inliers >= std::max<double>(kMinPoints, kMinInlierShare * out.attempted);
    // Handed over even when `ok` is false, since a page already known to be bent can still be
    // fitted to them.
    out.modelPoints = std::move(from);
    out.framePoints = std::move(to);
    return out;
}

bool PredictByFlow(const TargetModel& model, const FrameImages& before, const FrameImages& now,
                   const cv::Matx33d& previous, const cv::Matx33d& guess, cv::Matx33d& predicted) {
    const PointSelection sel =
        SelectTrackPoints(model, previous, before.gray.size(), 8, kMostPoints);
    if (sel.points.size() < static_cast<std::size_t>(kMinPoints)) {
        return false;
    }
    std::vector<cv::Point2f> from;
    std::vector<cv::Point2f> next;
    cv::perspectiveTransform(sel.points, from, cv::Mat(previous));
    cv::perspectiveTransform(sel.points, next, cv::Mat(guess));
    for (std::size_t i = 0; i < from.size(); ++i) {
        // Flow runs on the half-size frame, so positions are halved here and doubled again once
        // the flow is known.
        from[i] *= 0.5f;
        next[i] *= 0.5f;
    }
    std::vector<std::uint8_t> status;
    std::vector<float> error;
    cv::calcOpticalFlowPyrLK(
        before.halfPyramid, now.halfPyramid, from, next, status, error, kFlowWindow, kFlowLevels,
        cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 10, 0.03),
        cv::OPTFLOW_USE_INITIAL_FLOW);
    std::vector<cv::Point2f> model0;
    std::vector<cv::Point2f> moved;
    for (std::size_t i = 0; i < next.size(); ++i) {
        if (status[i] != 0 && error[i] < kMaxFlowError) {
            model0.push_back(sel.points[i]);
            moved.push_back(next[i] * 2.0f);
        }
    }
    std::vector<std::uint8_t> inliers;
    if (!FitHomography(model0, moved, kFlowThreshold, predicted, inliers)) {
        return false;
    }
    const auto kept = std::count(inliers.begin(), inliers.end(), 1);
    // Stricter than the refinement: of 64 selected points, 26 must agree. `predicted` may already
    // be overwritten when this returns false.
    return kept >= std::max<double>(kMinPoints, 0.4 * sel.points.size());
}

Refinement FollowTarget(const TargetModel& model, const FrameImages& before, const FrameImages& now,
                        const cv::Matx33d& previous, const cv::Matx33d& guess,
                        const BendField* bend) {
    cv::Matx33d predicted = guess;
    // There is no flow on the first frame or after a change of frame size; the guess is then
    // refined as it is.
    if (!before.Empty() && before.gray.size() == now.gray.size()) {
        if (!PredictByFlow(model, before, now, previous, guess, predicted)) {
            // Restores the guess, which a rejected fit may have replaced.
            predicted = guess;
        }
    }
    Refinement r = RefineHomography(model, now.gray, predicted, {}, bend);
    if (r.ok && !PlausibleInFrame(model, r.homography, now.gray.size())) {
        r.ok = false;
    }
    return r;
}

bool PlausibleInFrame(const TargetModel& model, const cv::Matx33d& h, cv::Size frame) {
    std::array<cv::Point2f, 4> quad;
    if (!ProjectPoints(h, model.Corners(), quad) || !IsSaneQuad(quad)) {
        return false;
    }
    std::vector<cv::Point2f> poly(quad.begin(), quad.end());
    const std::vector<cv::Point2f> view{{-0.5f, -0.5f},
                                        {frame.width - 0.5f, -0.5f},
                                        {frame.width - 0.5f, frame.height - 0.5f},
                                        {-0.5f, frame.height - 0.5f}};
    std::vector<cv::Point2f> overlap;
    const float shared = cv::intersectConvexConvex(poly, view, overlap, true);
    // At least a twentieth of the outline must be in view: one covering 640x480 pixels needs more
    // than 15360 of them inside the frame.
    return shared > 0.05 * cv::contourArea(poly);
}

} // namespace folio::tracking
