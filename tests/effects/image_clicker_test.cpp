/*
 * Exercises a picture effect from tap to finish: the picture moves under a forward parent, grows,
 * plays its narration, shrinks and goes home. One static reference names the current clicker, so a
 * tap on another picture first resets the one before it. The fixture builds any number of pictures
 * with Add, then Start spawns them and runs the first frame; taps come after that. A journal
 * records the events of all pictures in one list, which lets the tests check order across
 * pictures, and step counts stand in for time.
 */
#include "effects/image_clicker.h"
#include "effects_test_util.h"

#include <cmath>
#include <gtest/gtest.h>

namespace folio::test {
namespace {

// The length of a vector with 1 on each axis. Growth starts from this length and shrinking is
// measured against it.
const float kRoot3 = std::sqrt(3.0f);

class ImageClickerTest : public ::testing::Test {
protected:
    // Plain pointers to objects owned by the world, so a Picture can be copied freely but is valid
    // only while the world and the object live.
    struct Picture {
        GameObject* home;
        GameObject* picture;
        Animation* animation;
        Button* button;
        AudioSource* audio;
        ImageClicker* clicker;
    };

    // Builds and wires one picture and must run before Start, which spawns the tree. A clipLength
    // of 0 leaves the audio source without a clip.
    Picture Add(const std::string& name, double clipLength = 1.0) {
        Picture p;
        p.home = &world.CreateObject(name + "Home", &root);
        // Each home gets its own x position, 1, 2 and so on, so a picture returned to the wrong
        // place would show.
        p.home->SetLocalPosition({float(++count), 0, 0});
        p.picture = &world.CreateObject(name + "Picture", p.home);
        p.animation = p.picture->AddComponent<Animation>();
        p.animation->clip = std::make_shared<AnimationClip>();
        p.animation->clip->name = "idle";
        p.button = world.CreateObject(name + "Button", &root).AddComponent<Button>();
        p.audio = world.CreateObject(name + "Audio", &root).AddComponent<AudioSource>();
        p.audio->playOnAwake = false;
        if (clipLength > 0)
            p.audio->clip = Clip(clipLength);
        p.clicker = world.CreateObject(name, &root).AddComponent<ImageClicker>();
        p.clicker->targetTransform = p.picture;
        p.clicker->targetAnimation = p.animation;
        p.clicker->button = p.button;
        p.clicker->audioSource = p.audio;
        p.clicker->transformForward = forward;
        journal.Follow(p.clicker->OnClick, name + ".OnClick");
        journal.Follow(p.clicker->OnFinishAudio, name + ".OnFinishAudio");
        return p;
    }

    // Spawns the scene and runs the first frame, where the clickers take their home parents.
    void Start() {
        // The forward parent is moved and turned so that keeping the world position across a
        // change of parent requires a real conversion.
        forward->SetLocalPosition({0, 0, -2});
        forward->SetLocalEulerAngles({0, 30, 0});
        world.Spawn(root);
        world.Step();
    }

    // Frames after the tap until the narration starts.
    int FramesUntilNarration(const Picture& p, int limit = 300) {
        // Returns 0 when the narration already started inside the tap, and the limit when it never
        // starts.
        int frames = 0;
        while (p.audio->PlayCount() == 0 && frames < limit) {
            world.Step();
            ++frames;
        }
        return frames;
    }

    // The assertion leaves only this helper, not the calling test, which goes on with its own
    // checks.
    void RunUntilIdle(const Picture& p, int limit = 2000) {
        for (int i = 0; i < limit && p.clicker->coroutine; ++i)
            world.Step();
        ASSERT_FALSE(p.clicker->coroutine) << "the effect should have ended";
    }

    Journal journal; // outlives the world: teardown may still raise events
    World world;
    GameObject& root = world.CreateObject("Root");
    GameObject* forward = &world.CreateObject("Forward", &root);
    int count = 0;
};

// Each step adds 2/60 per axis and the first runs inside the tap. From 1.732, that step and 15
// frames reach about 2.265; frame 16 finds the picture large enough and starts the sound.
TEST_F(ImageClickerTest, UnitPictureGrowsToAbout225PerAxisInAbout026Seconds) {
    Picture a = Add("A");
    Start();
    Vector3 worldPosition = a.picture->Position();

    a.button->Tap();
    EXPECT_EQ(a.picture->Parent(), forward);
    ExpectNear(a.picture->Position(), worldPosition);
    EXPECT_FALSE(a.animation->IsPlaying());
    EXPECT_EQ(journal.lines, std::vector<std::string>{"A.OnClick"});
    EXPECT_EQ(ImageClicker::imageClicker.Get(), a.clicker);
    // The growth value starts at the length of the scale, not at 1.
    ExpectNear(a.picture->LocalScale(), Vector3::One() * (kRoot3 + 2.0f / 60), 1e-4f);

    int frames = FramesUntilNarration(a);
    EXPECT_EQ(frames, 16);
    EXPECT_NEAR(frames / 60.0, 0.26, 0.01);
    Vector3 enlarged = a.picture->LocalScale();
    EXPECT_NEAR(enlarged.x, 2.25, 0.02);
    EXPECT_EQ(enlarged.x, enlarged.y);
    EXPECT_EQ(enlarged.x, enlarged.z);
    EXPECT_TRUE(a.audio->IsPlaying());
}

TEST_F(ImageClickerTest, AfterTheNarrationThePictureShrinksAndReturnsHome) {
    Picture a = Add("A", 0.5);
    Start();
    Vector3 worldPosition = a.picture->Position();
    a.button->Tap();
    FramesUntilNarration(a);

    // A clip of 0.5 s lasts 30 frames: after 29 it still plays, and the next frame both ends it
    // and takes the first shrink step.
    StepFrames(world, 29);
    EXPECT_TRUE(a.audio->IsPlaying());
    EXPECT_NEAR(a.picture->LocalScale().x, 2.265, 0.01) << "no change while narrating";
    world.Step();
    EXPECT_FALSE(a.audio->IsPlaying());
    EXPECT_LT(a.picture->LocalScale().x, 2.265f) << "the shrink begins when the audio stops";

    RunUntilIdle(a);
    EXPECT_EQ(a.picture->Parent(), a.home);
    ExpectNear(a.picture->Position(), worldPosition);
    EXPECT_EQ(a.picture->LocalScale(), Vector3::One());
    EXPECT_TRUE(a.animation->IsPlaying());
    EXPECT_EQ(ImageClicker::imageClicker.Get(), nullptr);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"A.OnClick", "A.OnFinishAudio"}));
}

// The last recorded length is within the goal and the one before it is not, so the shrink ends at
// the first frame that gets there. The jump to exact unit scale follows and is checked separately.
TEST_F(ImageClickerTest, ShrinkStopsWithinSensOfUnitLength) {
    Picture a = Add("A", 0.1);
    Start();
    a.button->Tap();
    FramesUntilNarration(a);
    const float goal = kRoot3 + ImageClicker::SENS;
    std::vector<float> lengths; // at the start of each frame
    while (a.clicker->coroutine) {
        lengths.push_back(a.picture->LocalScale().Length());
        world.Step();
    }
    // Guards the index size() - 2 below, which would wrap around with fewer than two entries.
    ASSERT_GE(lengths.size(), 2u);
    EXPECT_LE(lengths.back(), goal);
    EXPECT_GT(lengths[lengths.size() - 2], goal);
    EXPECT_EQ(a.picture->LocalScale(), Vector3::One()) << "the end sets unit scale exactly";
}

// An equal routine handle shows that the running effect was kept, not stopped and replaced by a
// new one.
TEST_F(ImageClickerTest, SecondTapOnTheSamePictureChangesNothing) {
    Picture a = Add("A");
    Start();
    a.button->Tap();
    world.Step();
    Vector3 scale = a.picture->LocalScale();
    RoutineHandle routine = a.clicker->coroutine;

    a.button->Tap();
    EXPECT_EQ(a.clicker->coroutine, routine);
    EXPECT_EQ(a.picture->LocalScale(), scale);
    EXPECT_EQ(journal.lines, std::vector<std::string>{"A.OnClick"});
}

// The reset finishes within B's tap, without a world step, and A's finish event comes before B's
// click event.
TEST_F(ImageClickerTest, TapOnBWhileANarratesResetsAFirst) {
    Picture a = Add("A");
    Picture b = Add("B");
    Start();
    a.button->Tap();
    FramesUntilNarration(a);
    StepFrames(world, 5);
    ASSERT_TRUE(a.audio->IsPlaying());

    b.button->Tap();
    EXPECT_FALSE(a.audio->IsPlaying());
    EXPECT_EQ(a.picture->Parent(), a.home);
    EXPECT_EQ(a.picture->LocalScale(), Vector3::One());
    EXPECT_TRUE(a.animation->IsPlaying());
    EXPECT_FALSE(a.clicker->coroutine);
    EXPECT_EQ(journal.lines,
              (std::vector<std::string>{"A.OnClick", "A.OnFinishAudio", "B.OnClick"}));
    EXPECT_EQ(ImageClicker::imageClicker.Get(), b.clicker);
    EXPECT_EQ(b.picture->Parent(), forward);
}

// Three frames are well short of the 16 that growth needs, so the sound never started, yet the
// finish event is still raised.
TEST_F(ImageClickerTest, TapOnBWhileAGrowsRaisesAsFinishAudioWithoutItsClip) {
    Picture a = Add("A");
    Picture b = Add("B");
    Start();
    a.button->Tap();
    StepFrames(world, 3);

    b.button->Tap();
    EXPECT_EQ(a.audio->PlayCount(), 0);
    EXPECT_EQ(journal.lines,
              (std::vector<std::string>{"A.OnClick", "A.OnFinishAudio", "B.OnClick"}));
}

// Disabling ends the effect only in part: sound, scale and idle animation are restored, but the
// picture keeps its forward parent and the clicker stays current. The next tap on B completes the
// return.
TEST_F(ImageClickerTest, DisabledDuringNarrationStopsAtOnceButStaysForward) {
    Picture a = Add("A");
    Picture b = Add("B");
    Start();
    a.button->Tap();
    FramesUntilNarration(a);

    a.clicker->SetEnabled(false);
    EXPECT_FALSE(a.audio->IsPlaying());
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"A.OnClick", "A.OnFinishAudio"}));
    EXPECT_EQ(a.picture->Parent(), forward);
    EXPECT_EQ(a.picture->LocalScale(), Vector3::One());
    EXPECT_TRUE(a.animation->IsPlaying());
    EXPECT_EQ(ImageClicker::imageClicker.Get(), a.clicker);

    // Another tap brings A home without any event: no routine of A runs.
    b.button->Tap();
    EXPECT_EQ(a.picture->Parent(), a.home);
    EXPECT_EQ(journal.lines,
              (std::vector<std::string>{"A.OnClick", "A.OnFinishAudio", "B.OnClick"}));
}

// The clicker is still current but has no routine, so the tap is not ignored as a repeat. The
// journal gains only a click event, since the finish event was already raised by the disable.
TEST_F(ImageClickerTest, ClickerStillNamedAfterItsEffectEndedStartsAgainWithoutReset) {
    Picture a = Add("A");
    Start();
    a.button->Tap();
    world.Step();
    a.clicker->SetEnabled(false);
    a.clicker->SetEnabled(true);
    ASSERT_EQ(ImageClicker::imageClicker.Get(), a.clicker);

    a.button->Tap();
    EXPECT_TRUE(a.clicker->coroutine);
    EXPECT_EQ(a.picture->Parent(), forward);
    EXPECT_EQ(journal.lines,
              (std::vector<std::string>{"A.OnClick", "A.OnFinishAudio", "A.OnClick"}));
}

// The world is stepped after Destroy before the reference is read; from then on it gives null
// although nobody cleared it by hand.
TEST_F(ImageClickerTest, ADestroyedCurrentClickerCountsAsNone) {
    Picture a = Add("A");
    Picture b = Add("B");
    Start();
    a.button->Tap();
    a.clicker->Object().Destroy();
    world.Step();
    ASSERT_EQ(ImageClicker::imageClicker.Get(), nullptr);

    b.button->Tap();
    EXPECT_EQ(ImageClicker::imageClicker.Get(), b.clicker);
    EXPECT_EQ(journal.lines.back(), "B.OnClick");
    EXPECT_EQ(a.picture->Parent(), forward) << "no reset reached the destroyed clicker";
}

// Growth takes the same 16 frames as with a forward parent, because the picture's length is the
// same either way.
TEST_F(ImageClickerTest, WithoutForwardParentThePictureGrowsInPlace) {
    Picture a = Add("A", 0.2);
    a.clicker->transformForward = nullptr;
    Start();
    a.button->Tap();
    EXPECT_EQ(a.picture->Parent(), a.home);
    EXPECT_EQ(FramesUntilNarration(a), 16);
    RunUntilIdle(a);
    EXPECT_EQ(a.picture->Parent(), a.home);
    EXPECT_EQ(a.picture->LocalScale(), Vector3::One());
}

struct StartScaleCase {
    float scale;      // uniform local scale of the picture at home
    int growthFrames; // frames from the tap to the narration
};
class ImageClickerStartScale : public ImageClickerTest,
                               public ::testing::WithParamInterface<StartScaleCase> {};

// The scale is set after Start and before the tap, so it is what the growth reads. The end is unit
// scale, not the scale the picture had at home.
TEST_P(ImageClickerStartScale, GrowthFollowsTheStartLengthAndEveryEffectEndsAtUnitScale) {
    Picture a = Add("A", 0.2);
    Start();
    a.picture->SetLocalScale(Vector3::One() * GetParam().scale);
    a.button->Tap();
    EXPECT_EQ(FramesUntilNarration(a), GetParam().growthFrames);
    RunUntilIdle(a);
    EXPECT_EQ(a.picture->LocalScale(), Vector3::One());
}

// For 0.5 the value starts at 0.866 and gains 1/30 per step: the tap and 41 frames bring it to
// about 2.266, and frame 42 starts the sound.
INSTANTIATE_TEST_SUITE_P(Scales, ImageClickerStartScale,
                         ::testing::Values(StartScaleCase{1.0f, 16},
                                           // long enough already: the clip starts in the tap
                                           StartScaleCase{3.0f, 0},
                                           // sc starts at 0.5 * sqrt(3)
                                           StartScaleCase{0.5f, 42}));

TEST_F(ImageClickerTest, GrowthStartsFromTheLengthReadAfterTheReparenting) {
    Picture a = Add("A");
    // Start sets only the position and angles of this object, so the scale given here survives it.
    forward->SetLocalScale({2, 2, 2});
    Start();
    a.button->Tap();
    // Under a parent of scale 2 the world size is kept: the local scale halves first.
    ExpectNear(a.picture->LocalScale(), Vector3::One() * (0.5f * kRoot3 + 2.0f / 60), 1e-4f);
}

// After 20 frames the narration has run for about 4, so this reset interrupts the sound. B's tap
// then resets A again, but with no routine left A raises no second finish event.
TEST_F(ImageClickerTest, ResetStateFromDataLeavesTheClickerNamed) {
    Picture a = Add("A");
    Picture b = Add("B");
    Start();
    a.button->Tap();
    StepFrames(world, 20);

    a.clicker->ResetState();
    EXPECT_EQ(a.picture->Parent(), a.home);
    EXPECT_FALSE(a.audio->IsPlaying());
    EXPECT_EQ(ImageClicker::imageClicker.Get(), a.clicker);

    b.button->Tap();
    EXPECT_EQ(journal.lines,
              (std::vector<std::string>{"A.OnClick", "A.OnFinishAudio", "B.OnClick"}));
}

TEST_F(ImageClickerTest, AnEffectWithNothingToDoEndsInTheTapAndCanRunAgain) {
    // Already at the goal length, no clip, nothing to shrink: the whole effect fits in one step.
    Picture a = Add("A", 0);
    // A factor of 1 makes unit scale large enough from the start, so no growth frame is needed.
    a.clicker->scaleFactor = 1.0f;
    Start();

    a.button->Tap();
    EXPECT_FALSE(a.clicker->coroutine);
    EXPECT_EQ(ImageClicker::imageClicker.Get(), nullptr);
    EXPECT_EQ(a.picture->Parent(), a.home);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"A.OnClick", "A.OnFinishAudio"}));

    // The second tap must add another click and finish pair, making 4 lines; a clicker left marked
    // as busy would add none.
    a.button->Tap();
    EXPECT_EQ(journal.lines.size(), 4u) << "the picture still answers taps";
}

// The listener calls ResetState from inside the reset that raised the event. The nested call must
// not raise it again, or the two would recurse without end.
TEST_F(ImageClickerTest, ResettingFromItsOwnFinishEventRaisesOnce) {
    Picture a = Add("A");
    a.clicker->OnFinishAudio.AddDataListener([&] { a.clicker->ResetState(); });
    Start();
    a.button->Tap();
    a.clicker->ResetState();
    EXPECT_EQ(a.clicker->OnFinishAudio.RaiseCount(), 1u);
    EXPECT_FALSE(a.clicker->coroutine);
}

// The button outlives the clicker here, so a listener left behind would call into a destroyed
// component.
TEST_F(ImageClickerTest, DestructionRemovesTheButtonListener) {
    Picture a = Add("A");
    Start();
    EXPECT_EQ(a.button->onClick.ListenerCount(), 1u);
    a.clicker->Destroy();
    world.Step();
    EXPECT_EQ(a.button->onClick.ListenerCount(), 0u);
}

// Works without the fixture, whose world lives until the test body is over. The inner block
// destroys this world first, while the static reference lives on and has to read null.
TEST(ImageClickerRun, TheCurrentClickerReadsNoneOnceItsWorldIsGone) {
    {
        World world;
        GameObject& root = world.CreateObject("Root");
        auto* button = root.AddComponent<Button>();
        auto* clicker = root.AddComponent<ImageClicker>();
        // Animation, sound and forward parent are left unset, so the tap also shows that the
        // effect can start without them.
        clicker->targetTransform = &world.CreateObject("Picture", &root);
        clicker->button = button;
        world.Spawn(root);
        world.Step();
        button->Tap();
        ASSERT_EQ(ImageClicker::imageClicker.Get(), clicker);
    }
    EXPECT_EQ(ImageClicker::imageClicker.Get(), nullptr);
}

} // namespace
} // namespace folio::test
