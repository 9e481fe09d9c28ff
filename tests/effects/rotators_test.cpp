/*
 * Steps small worlds frame by frame and compares the rotation that each rotating component leaves
 * on its object with one worked out by hand. The usual path is to create objects, add and set up
 * the component, spawn the object and step the world; 60 frames make one second. Three of the
 * components turn their object by a rate, while the camera one sets a yaw at intervals and also in
 * the spawn or enable itself. Its tests share a fixture that spawns the camera but leaves the
 * model's root to each test.
 */
#include "effects/auto_rotate.h"
#include "effects/bucket_wheel_rotation.h"
#include "effects/model_rotation_to_camera.h"
#include "effects/rotate_3d_model.h"
#include "effects_test_util.h"
#include "platform/engine/media.h"

#include <gtest/gtest.h>

namespace folio::test {
namespace {

TEST(AutoRotate, DefaultsTurnOneDegreePerSecondAboutTheTargetsOwnZ) {
    World world;
    GameObject& root = world.CreateObject("Root");
    GameObject& target = world.CreateObject("Target", &root);
    // The quarter turn about Y sets the target's own Z apart from its parent's, so a turn about
    // the wrong one would show.
    target.SetLocalEulerAngles({0, 90, 0});
    Quaternion start = target.LocalRotation();
    root.AddComponent<AutoRotate>()->targetTransform = &target;
    world.Spawn(root);
    StepFrames(world, 60);
    // Multiplying on the right applies the turn in the target's own axes, after its starting pose.
    ExpectSameRotation(target.LocalRotation(),
                       start * Quaternion::AngleAxis(1, Vector3::Forward()));
}

TEST(AutoRotate, TheRatesScaleWithSpeedRotate) {
    World world;
    GameObject& target = world.CreateObject("Target");
    auto* rotator = target.AddComponent<AutoRotate>();
    rotator->targetTransform = &target;
    // The length of dir counts towards the rate: 2 times speedRotate 15 gives 30 degrees in the
    // one second stepped.
    rotator->dir = {0, 2, 0};
    rotator->speedRotate = 15;
    world.Spawn(target);
    StepFrames(world, 60);
    EXPECT_NEAR(target.LocalEulerAngles().y, 30, 1e-2);
}

struct SpinCase {
    float speedRotate;
    Vector3 tilt;
};
class Rotate3DModelSpin : public ::testing::TestWithParam<SpinCase> {};

TEST_P(Rotate3DModelSpin, TurnsAboutItsOwnLocalYAtSpeedRotate) {
    World world;
    GameObject& model = world.CreateObject("Model");
    model.SetLocalEulerAngles(GetParam().tilt);
    Quaternion start = model.LocalRotation();
    model.AddComponent<Rotate3DModel>()->speedRotate = GetParam().speedRotate;
    world.Spawn(model);
    StepFrames(world, 60);
    ExpectSameRotation(model.LocalRotation(),
                       start * Quaternion::AngleAxis(GetParam().speedRotate, Vector3::Up()), 1e-3f);
}

// From an upright start the model's own Y and its parent's agree; the row tilted by 30 degrees
// tells them apart. Speed 0 must keep a pose with all three angles set.
INSTANTIATE_TEST_SUITE_P(Speeds, Rotate3DModelSpin,
                         ::testing::Values(SpinCase{90, {}}, SpinCase{-90, {}},
                                           SpinCase{-45, {30, 0, 0}}, SpinCase{0, {10, 20, 30}}));

TEST(BucketWheelRotation, SetsTheXAngleFromItsOwnCountAndResetsYAndZEachFrame) {
    World world;
    GameObject& wheel = world.CreateObject("Wheel");
    auto* rotation = wheel.AddComponent<BucketWheelRotation>();
    world.Spawn(wheel);
    StepFrames(world, 60);
    EXPECT_NEAR(rotation->angle, -25, 1e-3);
    ExpectSameRotation(wheel.LocalRotation(), Quaternion::Euler({-25, 0, 0}), 1e-3f);

    wheel.SetLocalEulerAngles({10, 40, 50});
    world.Step();
    Vector3 e = wheel.LocalEulerAngles();
    EXPECT_NEAR(e.y, 0, 1e-3);
    EXPECT_NEAR(e.z, 0, 1e-3);
    // Angles read back from 0 to 360, so -25 less one more frame of 25/60 degree is about 334.58.
    // The 10 degrees set from outside leave no trace, because the component writes its own count.
    EXPECT_NEAR(e.x, 360 - 25 - 25.0f / 60, 1e-2);
}

TEST(BucketWheelRotation, KeepsItsAngleAcrossADisableAndDoesNotWrap) {
    World world;
    GameObject& wheel = world.CreateObject("Wheel");
    auto* rotation = wheel.AddComponent<BucketWheelRotation>();
    rotation->speed = 10;
    world.Spawn(wheel);
    StepFrames(world, 120); // -500 degrees
    rotation->SetEnabled(false);
    // At speed 10 the wheel makes 250 degrees a second, so counting these 30 disabled frames would
    // add another -125.
    StepFrames(world, 30);
    EXPECT_NEAR(rotation->angle, -500, 1e-2);
    rotation->SetEnabled(true);
    StepFrames(world, 6);
    EXPECT_NEAR(rotation->angle, -525, 1e-2);
}

class ModelRotationToCameraTest : public ::testing::Test {
protected:
    ModelRotationToCameraTest() {
        camera = cameraObject.AddComponent<Camera>();
        camera->isMain = true;
        cameraObject.SetLocalPosition({10, 5, 0});
        model.SetLocalEulerAngles({20, 0, 0});
        turner = root.AddComponent<ModelRotationToCamera>();
        turner->modelTransform = &model;
        // Each test spawns root itself, after its own changes, because the model's first turn
        // happens during that spawn.
        world.Spawn(cameraObject);
    }

    // Must stay the first member: the references below are initialised from it in declaration
    // order.
    World world;
    GameObject& cameraObject = world.CreateObject("Camera");
    Camera* camera;
    GameObject& root = world.CreateObject("Root");
    GameObject& model = world.CreateObject("Model", &root);
    ModelRotationToCamera* turner;
};

TEST_F(ModelRotationToCameraTest, ATiltedModelKeepsItsTiltWhileItsYawFollowsTheCamera) {
    world.Spawn(root);
    // The camera lies along +X: a yaw of 90 points there, plus the half turn.
    ExpectNear(model.LocalEulerAngles(), {20, 270, 0}, 1e-2f);
    EXPECT_TRUE(turner->coroutine);

    // Straight along +Z the yaw is 0, plus the half turn 180. The new height must not change the
    // model's tilt of 20.
    cameraObject.SetLocalPosition({0, -3, 10});
    StepFrames(world, 14);
    ExpectNear(model.LocalEulerAngles(), {20, 270, 0}, 1e-2f); // no turn before timeUpdate
    world.Step();                                              // time 0.25
    ExpectNear(model.LocalEulerAngles(), {20, 180, 0}, 1e-2f);
}

TEST_F(ModelRotationToCameraTest, ADisableStopsTheTurnsAndAnEnableTurnsAtOnce) {
    world.Spawn(root);
    turner->SetEnabled(false);
    EXPECT_FALSE(turner->coroutine);
    cameraObject.SetLocalPosition({-10, 0, 0});
    StepFrames(world, 30);
    EXPECT_NEAR(model.LocalEulerAngles().y, 270, 1e-2);

    turner->SetEnabled(true);
    // Along -X the yaw is 270, plus the half turn 450, which reads as 90. No frame is stepped
    // after the enable, so the turn must happen inside it.
    EXPECT_NEAR(model.LocalEulerAngles().y, 90, 1e-2);
}

TEST_F(ModelRotationToCameraTest, WithoutAMainCameraTheModelStaysAsItIs) {
    // Comes before root is spawned, so that even the first turn finds no main camera.
    camera->SetEnabled(false);
    world.Spawn(root);
    StepFrames(world, 20);
    ExpectNear(model.LocalEulerAngles(), {20, 0, 0}, 1e-3f);
}

} // namespace
} // namespace folio::test
