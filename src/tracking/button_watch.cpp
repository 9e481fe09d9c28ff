/*
 * Turns one camera frame into pressed flags for the buttons. ButtonWatch::Update passes each
 * button to ExamineButton, which samples its area, divides out the lighting and lets Compare score
 * it against the reference. The verdict feeds two per-button run counters, and a flag flips once
 * one of them reaches `frames`.
 */
#include "tracking/button_watch.h"

#include "tracking/area_sampler.h"
#include "tracking/quad_check.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace folio::tracking {
namespace {

constexpr double kMaxDifference = 0.25;
constexpr double kMinCorrelation = 0.5;
// A reference this flat cannot be told from a finger by its pattern, only by brightness.
constexpr double kMinTexture = 6;
constexpr double kMinReferenceMean = 16;

// One corner outside the frame rejects the whole quad, since part of the area would have no pixels
// to sample. NaN corners fail these comparisons too.
bool InsideFrame(const std::array<cv::Point2f, 4>& quad, cv::Size frame) {
    return std::all_of(quad.begin(), quad.end(), [&](cv::Point2f p) {
        return p.x >= 0 && p.y >= 0 && p.x <= frame.width - 1 && p.y <= frame.height - 1;
    });
}

CoverMeasure Compare(const cv::Mat& seen, const cv::Mat& reference) {
    CoverMeasure m;
    const double refMean = std::max(cv::mean(reference)[0], kMinReferenceMean);
    // A mean absolute difference of 30 on a reference of mean 100 gives 0.3, above kMaxDifference.
    // The floor of 16 keeps a nearly black reference from inflating the ratio.
    m.difference = cv::norm(seen, reference, cv::NORM_L1) / seen.total() / refMean;
    cv::Scalar rm, rs, sm, ss;
    cv::meanStdDev(reference, rm, rs);
    cv::meanStdDev(seen, sm, ss);
    if (rs[0] >= kMinTexture && ss[0] > 1e-3) {
        const cv::Mat a = (reference - rm[0]) / rs[0];
        const cv::Mat b = (seen - sm[0]) / ss[0];
        m.correlation = a.dot(b) / static_cast<double>(a.total());
    }
    return m;
}

} // namespace

CoverEvidence ExamineButton(const ButtonModel& button, const cv::Mat& frame,
                            const cv::Matx33d& frameFromModel, double gain, CoverMeasure* measure) {
    // Written as a negated comparison so that a NaN gain also ends here, before the division by
    // it.
    if (button.reference.empty() || !(gain > 0.05)) {
        return CoverEvidence::Unknown;
    }
    std::array<cv::Point2f, 4> quad;
    if (!ProjectPoints(frameFromModel, button.corners, quad) || !InsideFrame(quad, frame.size())) {
        return CoverEvidence::Unknown;
    }
    const cv::Mat seen = SampleArea(frame, frameFromModel, button.corners, kButtonGrid) / gain;
    const CoverMeasure m = Compare(seen, button.reference);
    if (measure != nullptr) {
        *measure = m;
    }
    const bool covered = m.difference > kMaxDifference || m.correlation < kMinCorrelation;
    return covered ? CoverEvidence::Covered : CoverEvidence::Clear;
}

void ButtonWatch::Reset(std::size_t count) {
    pressed_.assign(count, false);
    coveredRun_.assign(count, 0);
    clearRun_.assign(count, 0);
}

void ButtonWatch::ReleaseAll() {
    Reset(pressed_.size());
}

void ButtonWatch::Update(const std::vector<ButtonModel>& buttons, const cv::Mat& frame,
                         const cv::Matx33d& frameFromModel, double gain, int frames) {
    if (pressed_.size() != buttons.size()) {
        Reset(buttons.size());
    }
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        switch (ExamineButton(buttons[i], frame, frameFromModel, gain)) {
        case CoverEvidence::Covered:
            // Each verdict clears the opposite run, so a single contrary frame restarts the count.
            clearRun_[i] = 0;
            if (++coveredRun_[i] >= frames) {
                pressed_[i] = true;
            }
            break;
        case CoverEvidence::Clear:
            coveredRun_[i] = 0;
            if (++clearRun_[i] >= frames) {
                pressed_[i] = false;
            }
            break;
        // Neither run changes, so a count continues across frames in which the button could not be
        // judged.
        case CoverEvidence::Unknown:
            break;
        }
    }
}

} // namespace folio::tracking
