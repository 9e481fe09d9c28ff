// The footage renderer's geometry and truth.
#include "footage/procedural_image.h"
#include "footage_fixtures.h"
#include "tracking/cv_image.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace folio::tracking::testing {
namespace {

// The path has a single keyframe at time 0, so the camera holds still on each frame rendered from
// it. Tests rely on the button order: "play" is index 0 and "stop" is index 1 in the truth's
// button lists.
FootagePath OneCover(Vec3 camera, Vec3 lookAt) {
    FootagePath p = BasePath(1);
    FootageTarget cover = Cover("cover", 4);
    cover.buttons = {{"play", 0.1f, 0.8f, 0.3f, 0.9f}, {"stop", 0.7f, 0.1f, 0.9f, 0.2f}};
    p.targets = {cover};
    p.keyframes = {CameraKey(0, camera, lookAt)};
    p.duration = 1;
    return p;
}

// Builds a new renderer per call, so two calls share no renderer state. Pass `frame` when the test
// needs the pixels; otherwise they go to a local that is dropped.
FrameTruth RenderOne(const FootagePath& p, int index, Frame* frame = nullptr) {
    std::string error;
    auto renderer = FootageRenderer::Create(p, error);
    EXPECT_TRUE(renderer) << error;
    Frame local;
    FrameTruth truth;
    renderer->Render(index, frame ? *frame : local, truth);
    return truth;
}

TEST(FootageRendererTest, CameraStraightAboveSeesACentredUprightCover) {
    Frame frame;
    const FrameTruth truth = RenderOne(OneCover({0, 0, 0.3}, {0, 0, 0}), 0, &frame);
    ASSERT_EQ(truth.targets.size(), 1u);
    const TargetTruth& t = truth.targets[0];
    // 0.15 x 0.2 at 0.3 with a 60 degree view: 640 / (2 tan 30) * 0.15 / 0.3 wide.
    const double f = 320 / std::tan(CV_PI / 6);
    // f is about 554.3 pixels, so w is about 277.1 and h about 369.5. Corner 0 then lands near
    // (181.4, 55.2) and corner 2 near (458.6, 424.8), inside 640 x 480, which is why inView must
    // be exactly 1.
    const double w = f * 0.15 / 0.3;
    const double h = f * 0.2 / 0.3;
    // Two opposite corners fix centre, size and orientation together: a cover drawn upside down
    // would swap them.
    EXPECT_NEAR(t.corners[0].x, 320 - w / 2, 1e-3);
    EXPECT_NEAR(t.corners[0].y, 240 - h / 2, 1e-3);
    EXPECT_NEAR(t.corners[2].x, 320 + w / 2, 1e-3);
    EXPECT_NEAR(t.corners[2].y, 240 + h / 2, 1e-3);
    EXPECT_DOUBLE_EQ(t.inView, 1);
    EXPECT_EQ(t.occluded, 0);
    EXPECT_EQ(frame.width, 640);
    EXPECT_EQ(frame.height, 480);
    EXPECT_EQ(frame.channels, 3);
}

TEST(FootageRendererTest, PixelsShowTheCoverWhereTheTruthSaysItIs) {
    Frame frame;
    const FrameTruth truth = RenderOne(OneCover({0.03, -0.05, 0.28}, {0.01, 0.01, 0}), 0, &frame);
    // The number must match the one OneCover gives its cover, or the comparison is against a
    // different picture.
    const cv::Mat cover = MakeCoverImage(4);
    // Same order as the truth's corners, clockwise from the top left, because the transform pairs
    // points by index.
    std::vector<cv::Point2f> from{{0, 0}, {480, 0}, {480, 640}, {0, 640}};
    std::vector<cv::Point2f> to;
    for (const Point2& p : truth.targets[0].corners) {
        to.emplace_back(p.x, p.y);
    }
    // Continuous corner coordinates; warp in pixel centres.
    for (auto* pts : {&from, &to}) {
        // The outer corner 0 becomes -0.5 and 480 becomes 479.5, since OpenCV puts whole numbers
        // at pixel centres.
        for (cv::Point2f& p : *pts) {
            p -= cv::Point2f(0.5f, 0.5f);
        }
    }
    cv::Mat back;
    cv::warpPerspective(AsMat(frame.View()), back, cv::getPerspectiveTransform(to, from),
                        cover.size());
    cv::Mat a;
    cv::Mat b;
    // Blurring both images alike keeps detail lost in rendering and resampling from lowering the
    // score.
    cv::GaussianBlur(back, a, cv::Size(0, 0), 2);
    cv::GaussianBlur(cover, b, cv::Size(0, 0), 2);
    cv::Mat score;
    // Both images have the same size, so the result is a single value at (0, 0).
    cv::matchTemplate(a, b, score, cv::TM_CCOEFF_NORMED);
    EXPECT_GT(score.at<float>(0, 0), 0.9);
}

TEST(FootageRendererTest, CoverHalfOutOfTheFrameIsHalfInView) {
    // The cover's centre sits on the frame's left edge.
    const double f = 320 / std::tan(CV_PI / 6);
    // Half the view's width at a height of 0.3, about 0.173. Camera and look-at point shift
    // together, so the view stays straight down and the cover's height still fits; the left edge
    // alone cuts it.
    const double x = 320 / f * 0.3;
    const FrameTruth truth = RenderOne(OneCover({x, 0, 0.3}, {x, 0, 0}), 0);
    EXPECT_NEAR(truth.targets[0].inView, 0.5, 1e-6);
}

TEST(FootageRendererTest, CameraLookingAwaySeesNothing) {
    // Looking up from 0.3 towards 1 puts the cover behind the camera, where a plain perspective
    // division could still give coordinates inside the frame.
    const FrameTruth truth = RenderOne(OneCover({0, 0, 0.3}, {0, 0, 1}), 0);
    EXPECT_EQ(truth.targets[0].inView, 0);
}

TEST(FootageRendererTest, FingerCoversOnlyItsButton) {
    FootagePath p = OneCover({0, 0, 0.3}, {0, 0, 0});
    FootageOccluder finger;
    finger.target = "cover";
    finger.button = "play";
    finger.from = 0.5;
    p.occluders = {finger};
    const FrameTruth before = RenderOne(p, 0);
    // At 30 frames per second frame 20 is at 0.67 s, past the finger's start at 0.5 s; frame 0 is
    // before it.
    const FrameTruth during = RenderOne(p, 20);
    EXPECT_FALSE(before.targets[0].buttonsCovered[0]);
    EXPECT_TRUE(during.targets[0].buttonsCovered[0]);
    EXPECT_GT(during.targets[0].buttonCoverage[0], 0.9);
    EXPECT_FALSE(during.targets[0].buttonsCovered[1]);
    EXPECT_GT(during.targets[0].occluded, 0.01);
}

// A reader's camera, 40 degrees from the page's normal, over a desk that reaches behind it: the
// desk still fills the frame (drawn in the pieces in front of the camera), no empty table shows.
TEST(FootageRendererTest, DeskReachingBehindTheCameraStillFillsTheView) {
    FootagePath p = OneCover({0, -0.45, 0.53}, {0, 0, 0});
    p.deskSize = 3;
    Frame frame;
    RenderOne(p, 0, &frame);
    ASSERT_EQ(frame.channels, 3);
    size_t grey = 0;
    // Counts pixels whose three channels are all 90, the grey of the bare table; the step of three
    // is why the channel count is asserted first.
    for (size_t i = 0; i + 2 < frame.pixels.size(); i += 3)
        grey += frame.pixels[i] == 90 && frame.pixels[i + 1] == 90 && frame.pixels[i + 2] == 90;
    // For 640 x 480 the limit is 307 pixels, which leaves room for a few that are this grey by
    // chance.
    EXPECT_LT(grey, frame.pixels.size() / 3 / 1000) << grey << " pixels of empty table";
}

TEST(FootageRendererTest, SameFrameRendersTheSameEveryTime) {
    FootagePath p = OneCover({0, 0, 0.3}, {0, 0, 0});
    p.keyframes[0].noise = 4;
    Frame a;
    Frame b;
    Frame c;
    // Frames 3 and 4 share the same still camera, so noise is what can tell them apart. Equal
    // pixels from two separate renderers show that it depends on the frame, not on what was
    // rendered before.
    RenderOne(p, 3, &a);
    RenderOne(p, 3, &b);
    RenderOne(p, 4, &c);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_NE(a.pixels, c.pixels) << "noise differs from frame to frame";
}

} // namespace
} // namespace folio::tracking::testing
