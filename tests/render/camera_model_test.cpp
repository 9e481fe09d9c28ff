/*
 * Checks that projection, pixel rays, the clip matrix and the affine inverse agree with one
 * another, mostly through one shared 320 by 240 camera with a 60 degree field of view. Each test
 * compares two routes to the same point, or a pose with pixel positions worked out by hand.
 */
#include "render/camera_model.h"

#include <gtest/gtest.h>

namespace folio::render {
namespace {

const Intrinsics kCamera = Intrinsics::FromFieldOfView(60, 320, 240);

TEST(RenderCamera, DefaultPoseSpansHalfThePictureFacingTheCamera) {
    TargetPose pose = DefaultTargetPose(0.2f, kCamera);
    Matrix4 m = PoseMatrix(pose);
    ScreenPoint left, right, top;
    ASSERT_TRUE(Project(kCamera, m.MultiplyPoint({-0.1f, 0, 0}), left));
    ASSERT_TRUE(Project(kCamera, m.MultiplyPoint({0.1f, 0, 0}), right));
    ASSERT_TRUE(Project(kCamera, m.MultiplyPoint({0, 0, 0.05f}), top));
    // Half of the 320 pixel width is 160; centred on column 160, it runs from 80 to 240.
    EXPECT_NEAR(left.x, 80, 1e-3);
    EXPECT_NEAR(right.x, 240, 1e-3);
    EXPECT_NEAR(left.y, 120, 1e-3);
    // The image's top edge (+Z) is up in the picture, its face (+Y) toward the camera (-Z).
    EXPECT_LT(top.y, 120);
    Vector3 normal = pose.rotation * Vector3::Up();
    EXPECT_NEAR(normal.z, -1, 1e-6);
}

TEST(RenderCamera, PixelRayAndProjectionAgree) {
    for (auto [x, y] : {std::pair{0.5f, 0.5f}, {160.0f, 120.0f}, {300.25f, 17.0f}}) {
        Ray ray = PixelRay(kCamera, x, y);
        ScreenPoint p;
        ASSERT_TRUE(Project(kCamera, ray.origin + ray.direction * 3.0f, p));
        EXPECT_NEAR(p.x, x, 1e-3);
        EXPECT_NEAR(p.y, y, 1e-3);
    }
}

TEST(RenderCamera, ClipSpaceLandsOnTheProjectedPixel) {
    Matrix4 clip = ClipFromCamera(kCamera, 0.01f, 100);
    Vector3 p{0.03f, -0.02f, 0.4f};
    const float* m = clip.m;
    float cx = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    float cy = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    float cw = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    ScreenPoint s;
    ASSERT_TRUE(Project(kCamera, p, s));
    // Dividing by w gives -1 to 1. Across, 0 maps to column 160; down, the sign flips because clip
    // y points up while rows count downward.
    EXPECT_NEAR((cx / cw + 1) * 0.5f * 320, s.x, 1e-3);
    EXPECT_NEAR((1 - cy / cw) * 0.5f * 240, s.y, 1e-3);
    EXPECT_FALSE(Project(kCamera, {0, 0, -1}, s));
}

TEST(RenderCamera, InverseAffineUndoesPlacement) {
    // Unequal scales make sure that the inverse undoes scaling too, not just rotation and
    // translation.
    Matrix4 m = Matrix4::TRS({1, -2, 3}, Quaternion::Euler({30, 45, 10}), {2, 0.5f, 3});
    Vector3 p{0.3f, 0.7f, -1.1f};
    Vector3 back = InverseAffine(m).MultiplyPoint(m.MultiplyPoint(p));
    EXPECT_NEAR(back.x, p.x, 1e-4);
    EXPECT_NEAR(back.y, p.y, 1e-4);
    EXPECT_NEAR(back.z, p.z, 1e-4);
}

} // namespace
} // namespace folio::render
