/*
 * Taps a button and follows the scale of a model that grows on one click and shrinks on the next.
 * The fixture wires the button, the scaler and the model under one root; Start spawns them and
 * steps one frame, in which the scaler reads its start and finish goals. A tap flips isState and
 * runs the first scaling step at once, and later steps come with the world's frames until the
 * coroutine ends. Tests therefore look at the model both right after a tap and after stepping.
 */
#include "effects/scale_model_click.h"
#include "effects_test_util.h"

#include <cmath>
#include <gtest/gtest.h>

namespace folio::test {
namespace {

const float kRoot3 = std::sqrt(3.0f);

class ScaleModelClickTest : public ::testing::Test {
protected:
    ScaleModelClickTest() {
        button = world.CreateObject("Button", &root).AddComponent<Button>();
        scaler = root.AddComponent<ScaleModelClick>();
        scaler->transformTarget = &model;
        scaler->button = button;
    }

    // The scale is set before the spawn because the first frame takes it as the start goal. A tap
    // before that frame would have no goals to work with.
    void Start(Vector3 startScale = Vector3::One()) {
        model.SetLocalScale(startScale);
        world.Spawn(root);
        world.Step();
    }

    // Frames until the running routine ends by itself.
    int FramesUntilSettled(int limit = 1000) {
        // Counts only frames stepped here, not the step already made in the click. The limit turns
        // a routine that never ends into a failed expectation instead of a hang.
        int frames = 0;
        while (scaler->coroutine && frames < limit) {
            world.Step();
            ++frames;
        }
        return frames;
    }

    World world;
    GameObject& root = world.CreateObject("Root");
    GameObject& model = world.CreateObject("Model", &root);
    Button* button;
    ScaleModelClick* scaler;
};

TEST_F(ScaleModelClickTest, FirstClickGrowsAUnitModelToNear244In16Seconds) {
    Start();
    EXPECT_EQ(scaler->startScale, Vector3::One());
    EXPECT_EQ(scaler->finishScale, Vector3::One() * 2.5f);

    button->Tap();
    EXPECT_TRUE(scaler->isState);
    EXPECT_NEAR(scaler->scaleMagnitude, 2.5f * kRoot3, 1e-4f);
    int frames = FramesUntilSettled();
    EXPECT_NEAR(frames / 60.0, 1.6, 0.05);
    // Growth ends once the length is within SENS of the goal: 2.5 * 1.732 - 0.1 = 4.230, which is
    // 2.44 per axis. Shrinking ends at 1.732 + 0.1 = 1.832, or 1.06 per axis.
    EXPECT_NEAR(model.LocalScale().x, 2.44, 0.01);
    EXPECT_GE(model.LocalScale().Length(), 2.5f * kRoot3 - ScaleModelClick::SENS);
    EXPECT_FALSE(scaler->coroutine);

    button->Tap();
    EXPECT_FALSE(scaler->isState);
    frames = FramesUntilSettled();
    EXPECT_NEAR(frames / 60.0, 1.6, 0.05);
    EXPECT_NEAR(model.LocalScale().x, 1.06, 0.01);
    EXPECT_LE(model.LocalScale().Length(), kRoot3 + ScaleModelClick::SENS);
}

TEST_F(ScaleModelClickTest, AClickDuringGrowthShrinksFromWhereTheModelIs) {
    Start();
    button->Tap();
    StepFrames(world, 30);
    float reached = model.LocalScale().x;
    ASSERT_GT(reached, 1.5f);

    button->Tap();
    EXPECT_FALSE(scaler->isState);
    // Checked before any further frame, so the change can only come from the click itself.
    EXPECT_LT(model.LocalScale().x, reached) << "the shrink's first step runs in the click";
    FramesUntilSettled();
    EXPECT_LE(model.LocalScale().Length(), kRoot3 + ScaleModelClick::SENS);
}

TEST_F(ScaleModelClickTest, AReversalCloseToTheStartEndsInItsFirstStep) {
    Start();
    button->Tap(); // one growth step: 1.05 per axis, within 0.1 of the start length
    Vector3 scale = model.LocalScale();
    // 1.05 * 1.732 = 1.819, under the shrink's end at 1.832. The second tap thus finds its goal
    // already met and must not move the model.
    ASSERT_LE(scale.Length(), kRoot3 + ScaleModelClick::SENS);

    button->Tap();
    EXPECT_FALSE(scaler->coroutine);
    EXPECT_EQ(model.LocalScale(), scale);
}

struct StillCase {
    float startScale;
    float factorScale;
};
class ScaleModelClickStill : public ScaleModelClickTest,
                             public ::testing::WithParamInterface<StillCase> {};

TEST_P(ScaleModelClickStill, TheModelNeverChangesSizeWhileClicksAlternateTheState) {
    scaler->factorScale = GetParam().factorScale;
    Vector3 start = Vector3::One() * GetParam().startScale;
    Start(start);
    for (int click = 1; click <= 4; ++click) {
        button->Tap();
        EXPECT_EQ(scaler->isState, click % 2 == 1);
        EXPECT_FALSE(scaler->coroutine) << "every routine ends in its first step";
        world.Step();
        EXPECT_EQ(model.LocalScale(), start);
    }
}

// With factor 2.5 growth ends at once if 2.5 * length - 0.1 is no more than length, so up to 0.1 /
// 1.5 = 1/15. The scale 0.0384 lies just inside: its length is 0.0665 and the growth limit 0.0663.
INSTANTIATE_TEST_SUITE_P(Cases, ScaleModelClickStill,
                         ::testing::Values(
                             // length at most 1/15: the finish goal minus SENS is no larger
                             StillCase{0.035f, 2.5f}, StillCase{0.0384f, 2.5f},
                             // equal goals
                             StillCase{1.0f, 1.0f}));

TEST_F(ScaleModelClickTest, DisableSettlesExactlyOnTheGoalOfTheState) {
    Start();
    button->Tap();
    StepFrames(world, 10);
    scaler->SetEnabled(false);
    // Compared exactly: left to itself the routine stops about 0.1 short in length, whereas a
    // disable puts the model on the goal.
    EXPECT_EQ(model.LocalScale(), scaler->finishScale);
    EXPECT_FALSE(scaler->coroutine);
    EXPECT_TRUE(scaler->isState);

    scaler->SetEnabled(true);
    button->Tap(); // still enlarged: this click shrinks
    EXPECT_FALSE(scaler->isState);
    StepFrames(world, 10);
    scaler->SetEnabled(false);
    EXPECT_EQ(model.LocalScale(), scaler->startScale);
}

TEST_F(ScaleModelClickTest, ClicksReachItOnlyWhileEnabled) {
    Start();
    scaler->SetEnabled(false);
    EXPECT_EQ(button->onClick.ListenerCount(), 0u);
    button->Tap();
    EXPECT_FALSE(scaler->isState);
    scaler->SetEnabled(true);
    // One listener, not two: a doubled one would flip isState twice per tap and leave it false.
    EXPECT_EQ(button->onClick.ListenerCount(), 1u);
    button->Tap();
    EXPECT_TRUE(scaler->isState);
}

TEST_F(ScaleModelClickTest, WithoutAButtonOnlyADisableSetsTheStartScale) {
    scaler->button = nullptr;
    Start({1, 2, 3});
    // Moves the model off its goal after the first frame, so the disable has something to restore;
    // isState is still false, hence the start scale.
    model.SetLocalScale({5, 5, 5});
    scaler->SetEnabled(false);
    EXPECT_EQ(model.LocalScale(), (Vector3{1, 2, 3}));
}

TEST_F(ScaleModelClickTest, ADisableBeforeTheFirstFrameLeavesTheModelAlone) {
    model.SetLocalScale({2, 2, 2});
    world.Spawn(root);
    // Settling now would write a start scale that was never read from the model.
    scaler->SetEnabled(false); // the goals are not read yet
    EXPECT_EQ(model.LocalScale(), (Vector3{2, 2, 2}));
    scaler->SetEnabled(true);
    world.Step();
    EXPECT_EQ(scaler->startScale, (Vector3{2, 2, 2}));
}

} // namespace
} // namespace folio::test
