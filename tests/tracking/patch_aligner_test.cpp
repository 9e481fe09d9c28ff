// Sub-pixel alignment of target points against a frame.
#include "footage/procedural_image.h"
#include "tracking/patch_aligner.h"
#include "tracking/target_model.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace folio::tracking {
namespace {

// `level` is the unmoved template and `points` are in its coordinates; the same point lies at p +
// (dx, dy) in `frame`.
struct Shifted {
    cv::Mat level;
    cv::Mat frame;
    std::vector<cv::Point2f> points;
};

// The frame is the target image moved by (dx, dy) with brightness scaled by `gain`.
Shifted MakeShifted(double dx, double dy, double gain) {
    Shifted s;
    cv::cvtColor(MakeCoverImage(3, {320, 240}), s.level, cv::COLOR_BGR2GRAY);
    // Without the inverse flag warpAffine reads the matrix as source to destination, so content
    // moves by +(dx, dy). Replicating the border avoids black strips whose edges would look like
    // detail.
    cv::warpAffine(s.level, s.frame, cv::Matx23d(1, 0, dx, 0, 1, dy), s.level.size(),
                   cv::INTER_CUBIC, cv::BORDER_REPLICATE);
    // The image stays 8-bit and saturates: at a gain of 1.3 a value of 200 becomes 255, not 260.
    s.frame.convertTo(s.frame, -1, gain);
    // Searching inside a 20-pixel margin keeps the points clear of the border, where the shift
    // brings in replicated pixels.
    cv::goodFeaturesToTrack(s.level(cv::Rect(20, 20, 280, 200)), s.points, 40, 0.01, 12);
    for (cv::Point2f& p : s.points) {
        // The corners were found relative to the inner rectangle, so its origin is added back.
        p += cv::Point2f(20, 20);
    }
    return s;
}

class PatchAlignerTest : public ::testing::TestWithParam<std::tuple<double, double, double>> {};

TEST_P(PatchAlignerTest, RecoversShiftToATenthOfAPixel) {
    const auto [dx, dy, gain] = GetParam();
    const Shifted s = MakeShifted(dx, dy, gain);
    // Predictions start where the points were; the template is the unshifted image.
    std::vector<AlignResult> out;
    // The identity predicts no motion, so the aligner has to find the whole shift itself.
    AlignPatches(s.level, cv::Matx33d::eye(), s.frame, s.points, AlignParams{}, out);
    int good = 0;
    std::vector<double> errors;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i].ok) {
            ++good;
            // What is left after taking away the true shift: for (2.6, 1.7) a point at (100, 80)
            // should be found at (102.6, 81.7).
            errors.push_back(cv::norm(out[i].position - s.points[i] - cv::Point2f(dx, dy)));
        }
    }
    // With 40 points at least 32 must be accepted, so a low error cannot be reached by refusing
    // the hard ones.
    ASSERT_GE(good, static_cast<int>(0.8 * s.points.size()));
    // Puts the median in its place without a full sort; a few bad matches do not move it much.
    std::nth_element(errors.begin(), errors.begin() + errors.size() / 2, errors.end());
    EXPECT_LT(errors[errors.size() / 2], 0.1);
}

// The shifts run from 0.5 to about 3.1 pixels in length, two of them combined with a darker or
// brighter frame.
INSTANTIATE_TEST_SUITE_P(Shifts, PatchAlignerTest,
                         ::testing::Values(std::make_tuple(0.3, -0.4, 1.0),
                                           std::make_tuple(2.6, 1.7, 1.0),
                                           std::make_tuple(-1.2, 0.8, 0.5),
                                           std::make_tuple(0.7, 2.2, 1.3)));

TEST(PatchAlignerTest, RefusesPatchesThatDoNotMatch) {
    Shifted s = MakeShifted(0.5, 0.5, 1.0);
    cv::Mat other;
    // A different cover of the same size, so the points remain inside the image but their
    // surroundings do not correspond.
    cv::cvtColor(MakeCoverImage(99, {320, 240}), other, cv::COLOR_BGR2GRAY);
    std::vector<AlignResult> out;
    AlignPatches(s.level, cv::Matx33d::eye(), other, s.points, AlignParams{}, out);
    const auto accepted =
        std::count_if(out.begin(), out.end(), [](const AlignResult& r) { return r.ok; });
    // Some chance matches are tolerated: with 40 points, up to 9 may be accepted.
    EXPECT_LT(accepted, static_cast<long>(s.points.size() / 4));
}

} // namespace
} // namespace folio::tracking
