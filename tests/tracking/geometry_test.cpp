// Outline plausibility and the pose taken from an outline.
#include "tracking/pose_solver.h"
#include "tracking/quad_check.h"

#include <cctype>
#include <cmath>
#include <gtest/gtest.h>
#include <opencv2/calib3d.hpp>
#include <string>

namespace folio::tracking {
namespace {

using Quad = std::array<cv::Point2f, 4>;

// Corners run from the target's top left through top right and bottom right to bottom left, in
// image coordinates with y down. `what` also becomes the test's name.
struct QuadCase {
    const char* what;
    Quad quad;
    bool sane;
};

// GoogleTest accepts only letters, digits and underscores in these names, so "folded (bow tie)"
// becomes "folded__bow_tie_". Names must stay unique after the replacement: two that differ only
// in punctuation would clash.
std::string CaseName(const ::testing::TestParamInfo<QuadCase>& info) {
    std::string name;
    for (const char* c = info.param.what; *c != 0; ++c) {
        // The cast matters because isalnum is undefined for negative char values.
        name += std::isalnum(static_cast<unsigned char>(*c)) != 0 ? *c : '_';
    }
    return name;
}

class QuadCheckTest : public ::testing::TestWithParam<QuadCase> {};

TEST_P(QuadCheckTest, JudgesOutlines) {
    EXPECT_EQ(IsSaneQuad(GetParam().quad), GetParam().sane) << GetParam().what;
}

// The refused outlines each break a different rule. Mirrored turns the wrong way at its corners,
// while the bow tie and the concave one turn both ways. The small one is 20 x 20 pixels, the
// sliver 300 x 4. The last is convex, but its bottom edge is 40 times its top edge.
INSTANTIATE_TEST_SUITE_P(
    Outlines, QuadCheckTest,
    ::testing::Values(
        QuadCase{"upright page", {{{100, 100}, {300, 100}, {300, 400}, {100, 400}}}, true},
        QuadCase{"page in perspective", {{{120, 90}, {310, 110}, {330, 380}, {90, 400}}}, true},
        QuadCase{"mirrored", {{{300, 100}, {100, 100}, {100, 400}, {300, 400}}}, false},
        QuadCase{"folded (bow tie)", {{{100, 100}, {300, 100}, {100, 400}, {300, 400}}}, false},
        QuadCase{"concave", {{{100, 100}, {300, 100}, {150, 150}, {100, 400}}}, false},
        QuadCase{"a few pixels", {{{10, 10}, {30, 10}, {30, 30}, {10, 30}}}, false},
        QuadCase{"sliver", {{{100, 100}, {400, 100}, {400, 104}, {100, 104}}}, false},
        QuadCase{"extreme perspective", {{{100, 100}, {110, 100}, {400, 400}, {0, 400}}}, false}),
    CaseName);

// Projects a target of the given size placed by (rvec, tvec) in OpenCV's camera frame.
Quad Project(const cv::Vec3d& rvec, const cv::Vec3d& tvec, double w, double h,
             const CameraModel& cam) {
    // The target is centred on its origin in the plane z = 0, with y down as in OpenCV, so the
    // first corner is the top left. The order must match the one SolvePose reads.
    const std::vector<cv::Point3d> object{
        {-w / 2, -h / 2, 0}, {w / 2, -h / 2, 0}, {w / 2, h / 2, 0}, {-w / 2, h / 2, 0}};
    const cv::Matx33d k = CameraMatrix(cam);
    std::vector<cv::Point2d> image;
    cv::projectPoints(object, rvec, tvec, k, cv::noArray(), image);
    Quad q;
    for (int i = 0; i < 4; ++i) {
        q[i] = cv::Point2f(image[i]);
    }
    return q;
}

// Turns v by a quaternion stored as x, y, z, w. It must have unit length, or the result is scaled
// by the squared length. A quarter turn about x, (0.707, 0, 0, 0.707), takes (0, 0, 1) to (0, -1,
// 0).
cv::Vec3f Rotate(const std::array<float, 4>& q, cv::Vec3f v) {
    const cv::Vec3f u(q[0], q[1], q[2]);
    const float s = q[3];
    return 2.0f * u.dot(v) * u + (s * s - u.dot(u)) * v + 2.0f * s * u.cross(v);
}

TEST(PoseSolverTest, FacingTheCameraThePrintedFaceLooksBack) {
    const CameraModel cam = PinholeCamera(640, 480, 60);
    Pose pose;
    ASSERT_TRUE(
        SolvePose(Project({0, 0, 0}, {0.05, 0.02, 0.5}, 0.2, 0.3, cam), 0.2, 0.3, cam, pose));
    EXPECT_NEAR(pose.position[0], 0.05, 1e-4);
    EXPECT_NEAR(pose.position[1], -0.02, 1e-4) << "Folio's +Y is up";
    EXPECT_NEAR(pose.position[2], 0.5, 1e-4);
    // In the target's own axes +X is the image's right, +Y points out of the printed face and +Z
    // points to the image's top edge.
    const cv::Vec3f right = Rotate(pose.rotation, {1, 0, 0});
    const cv::Vec3f face = Rotate(pose.rotation, {0, 1, 0});
    const cv::Vec3f top = Rotate(pose.rotation, {0, 0, 1});
    EXPECT_NEAR(right[0], 1, 1e-4);
    EXPECT_NEAR(face[2], -1, 1e-4) << "the printed face points back at the camera";
    EXPECT_NEAR(top[1], 1, 1e-4) << "the image's top edge is up in the frame";
}

TEST(PoseSolverTest, RecoversATiltedTarget) {
    const CameraModel cam = PinholeCamera(640, 480, 60);
    // Tilted 30 degrees about the camera's x axis: the top edge leans away.
    const double a = 30 * CV_PI / 180;
    Pose pose;
    // With y down the top edge is at y = -0.15; turning it by -30 degrees about x moves it to z =
    // 0.6 + 0.15 * 0.5 = 0.675, further from the camera. The expected top direction is thus (0,
    // 0.866, 0.5).
    ASSERT_TRUE(SolvePose(Project({-a, 0, 0}, {0, 0, 0.6}, 0.2, 0.3, cam), 0.2, 0.3, cam, pose));
    const cv::Vec3f top = Rotate(pose.rotation, {0, 0, 1});
    EXPECT_NEAR(top[1], std::cos(a), 1e-3);
    EXPECT_NEAR(top[2], std::sin(a), 1e-3) << "leaning away is +Z, forward";
}

TEST(PoseSolverTest, DefaultFocalGivesASixtyDegreeView) {
    const CameraModel cam = PinholeCamera(640, 480, 60);
    EXPECT_NEAR(2 * std::atan(320 / cam.fx) * 180 / CV_PI, 60, 1e-5);
    // An explicit focal length wins over the angle, which would have given about 554.
    EXPECT_DOUBLE_EQ(PinholeCamera(640, 480, 60, 800).fy, 800);
}

} // namespace
} // namespace folio::tracking
