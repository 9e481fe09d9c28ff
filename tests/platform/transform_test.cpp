/*
 * Pins down the rotation conventions and the parent-child arithmetic of transforms. The first
 * tests compare quaternions by what they do to a vector; the later ones place objects in a world
 * and read back their world or local values.
 */
#include "platform/engine/world.h"

#include <gtest/gtest.h>

namespace folio {
namespace {

void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Transform, PositiveTurnAboutYTakesForwardTowardRight) {
    ExpectNear(Quaternion::Euler({0, 90, 0}) * Vector3::Forward(), Vector3::Right());
    // A positive turn about X tips forward downward.
    ExpectNear(Quaternion::Euler({90, 0, 0}) * Vector3::Forward(), {0, -1, 0});
}

TEST(Transform, EulerAnglesComposeZThenXThenY) {
    Quaternion q = Quaternion::Euler({30, 40, 50});
    // A product applies its rightmost factor first, so the 50 degrees about Z act before the 30
    // about X and the 40 about Y.
    Quaternion expected = Quaternion::AngleAxis(40, Vector3::Up()) *
                          Quaternion::AngleAxis(30, Vector3::Right()) *
                          Quaternion::AngleAxis(50, Vector3::Forward());
    ExpectNear(q * Vector3{1, 2, 3}, expected * Vector3{1, 2, 3});
}

struct EulerCase {
    Vector3 in, out;
};
class EulerRoundTrip : public ::testing::TestWithParam<EulerCase> {};
TEST_P(EulerRoundTrip, ReadsBackInZeroTo360) {
    // Compared in degrees with a wider tolerance. The comparison does not wrap, so 359.99 for an
    // expected 0 would fail.
    ExpectNear(Quaternion::Euler(GetParam().in).EulerAngles(), GetParam().out, 1e-2f);
}
// Negative and overlarge angles come back wrapped: -10 as 350, 370 as 10. The last case could also
// be written as 135, 0, 180, so it fixes which of the two forms is returned.
INSTANTIATE_TEST_SUITE_P(Angles, EulerRoundTrip,
                         ::testing::Values(EulerCase{{10, 20, 30}, {10, 20, 30}},
                                           EulerCase{{-10, 0, 0}, {350, 0, 0}},
                                           EulerCase{{0, -90, 0}, {0, 270, 0}},
                                           EulerCase{{0, 0, 370}, {0, 0, 10}},
                                           EulerCase{{45, 180, 0}, {45, 180, 0}}));

TEST(Transform, ReparentingKeepsTheWorldPlacement) {
    World world;
    GameObject& a = world.CreateObject("A");
    a.SetLocalPosition({1, 2, 3});
    a.SetLocalEulerAngles({0, 90, 0});
    a.SetLocalScale({2, 2, 2});
    GameObject& b = world.CreateObject("B");
    b.SetLocalPosition({5, 0, 0});
    world.Spawn(a);
    world.Spawn(b);
    // To stay at (5, 0, 0) under a parent turned by 90 and scaled by 2, the child needs the local
    // position (1.5, -1, 2) and the local scale 0.5.
    b.SetParent(&a, true);
    ExpectNear(b.Position(), {5, 0, 0});
    ExpectNear(b.LossyScale(), {1, 1, 1});
    ExpectNear(b.Rotation() * Vector3::Forward(), Vector3::Forward());
    b.SetParent(nullptr, true);
    // Without a parent, local and world position coincide.
    ExpectNear(b.LocalPosition(), {5, 0, 0});
}

TEST(Transform, RotateTurnsAboutTheObjectsOwnAxes) {
    World world;
    GameObject& o = world.CreateObject("O");
    o.SetLocalEulerAngles({90, 0, 0}); // forward now points down
    o.Rotate({0, 0, 90});              // about its own forward (down): right turns
    // A turn about the world's Z axis would have swung forward to (1, 0, 0).
    ExpectNear(o.Rotation() * Vector3::Forward(), {0, -1, 0});
}

TEST(Transform, LookAtPointsForwardAtTheTargetWithUpNearTheHint) {
    World world;
    GameObject& o = world.CreateObject("O");
    o.SetLocalPosition({0, 0, 0});
    o.LookAt({10, 0, 0});
    ExpectNear(o.Rotation() * Vector3::Forward(), Vector3::Right());
    ExpectNear(o.Rotation() * Vector3::Up(), Vector3::Up());
}

} // namespace
} // namespace folio
