/*
 * Checks a component that fades a material's alpha in after each enable, and one that switches
 * five objects according to whether a sound is playing. The fade tests spawn the model themselves,
 * because the first fade step already runs during the spawn; settings must therefore be made
 * before it. The switching fixture spawns in its constructor and leaves the first frame to the
 * tests. Times are checked by counting world steps of 1/60 second.
 */
#include "effects/alpha_appearance.h"
#include "effects/model_3d_set_active.h"
#include "effects_test_util.h"

#include <gtest/gtest.h>

namespace folio::test {
namespace {

class AlphaAppearanceTest : public ::testing::Test {
protected:
    // The second colour is there to show that the fade leaves it alone. Spawning is left to the
    // tests so that they can change the fader first.
    AlphaAppearanceTest() {
        renderer = model.AddComponent<MeshRenderer>();
        renderer->material.SetColor("_Color", {0.2f, 0.4f, 0.6f, 1});
        renderer->material.SetColor("_TintColor", {0.5f, 0.5f, 0.5f, 0.5f});
        fader = model.AddComponent<AlphaAppearance>();
        fader->rendererMat = renderer;
    }

    Color Current() const { return renderer->material.GetColor("_Color"); }

    World world;
    GameObject& model = world.CreateObject("Model");
    MeshRenderer* renderer;
    AlphaAppearance* fader;
};

TEST_F(AlphaAppearanceTest, FadesInOverSpeedSecondsToExactlyOneKeepingTheColour) {
    world.Spawn(model);
    // With a fade of 2.5 seconds, one frame adds 1 / 60 / 2.5, about 0.0067, so about 150 steps
    // reach 1.
    const float perFrame = 1.0f / 60 / 2.5f;
    EXPECT_NEAR(Current().a, perFrame, 1e-6f) << "the first step runs inside the enable";
    world.Step();
    EXPECT_NEAR(Current().a, 2 * perFrame, 1e-6f);

    // Starts at 1 for the step already made above. The limit of 400 keeps a fade that never
    // completes from hanging the test.
    int frames = 1;
    while (Current().a < 1.0f && frames < 400) {
        world.Step();
        ++frames;
    }
    EXPECT_EQ(Current().a, 1.0f);
    // The tolerance of 0.02 s allows about one frame either way: 149 frames give 2.483 s and 151
    // give 2.517 s.
    EXPECT_NEAR(frames / 60.0, 2.5, 0.02);
    Color c = Current();
    EXPECT_EQ(c.r, 0.2f);
    EXPECT_EQ(c.g, 0.4f);
    EXPECT_EQ(c.b, 0.6f);
    EXPECT_EQ(renderer->material.GetColor("_TintColor"), Color(0.5f, 0.5f, 0.5f, 0.5f));
    // The end of the routine is checked two frames later, not in the frame that reaches 1.
    StepFrames(world, 2);
    EXPECT_FALSE(fader->coroutine);
    EXPECT_EQ(Current().a, 1.0f);
}

// A separate class carries the parameter, so the plain fade tests run once and not once per speed.
class AlphaAppearanceSpeed : public AlphaAppearanceTest,
                             public ::testing::WithParamInterface<float> {};

// Both speeds must end the routine with alpha at 0, so neither a division by zero nor a negative
// step shows in the colour.
TEST_P(AlphaAppearanceSpeed, ZeroOrNegativeSpeedLeavesTheObjectTransparent) {
    fader->speed = GetParam();
    world.Spawn(model);
    StepFrames(world, 10);
    EXPECT_EQ(Current().a, 0.0f);
    EXPECT_FALSE(fader->coroutine);
}

INSTANTIATE_TEST_SUITE_P(Speeds, AlphaAppearanceSpeed, ::testing::Values(0.0f, -1.0f));

TEST_F(AlphaAppearanceTest, AnEnableRestartsTheFadeFromZero) {
    world.Spawn(model);
    while (Current().a < 0.4f)
        world.Step();
    fader->SetEnabled(false);
    EXPECT_FALSE(fader->coroutine);
    float held = Current().a;
    StepFrames(world, 5);
    EXPECT_EQ(Current().a, held) << "the alpha stays while disabled";

    // The component is enabled while its object is inactive, so activating the object is what
    // starts the new fade. An alpha of one step, not the held value plus a step, proves the
    // restart.
    model.SetActive(false);
    fader->SetEnabled(true);
    model.SetActive(true);
    EXPECT_NEAR(Current().a, 1.0f / 60 / 2.5f, 1e-6f);
    EXPECT_TRUE(fader->coroutine);
}

TEST_F(AlphaAppearanceTest, OnlyTheReferencedRendererFades) {
    GameObject& other = world.CreateObject("Other");
    auto* otherRenderer = other.AddComponent<MeshRenderer>();
    otherRenderer->material.SetColor("_Color", {1, 1, 1, 1});
    world.Spawn(other);
    world.Spawn(model);
    world.Step();
    EXPECT_LT(Current().a, 1.0f);
    EXPECT_EQ(otherRenderer->material.GetColor("_Color").a, 1.0f);
}

// Every object starts in the opposite of its shown state, off active and the four others inactive,
// so a pass needs all five to be switched.
class Model3DSetActiveTest : public ::testing::Test {
protected:
    Model3DSetActiveTest() {
        audio = root.AddComponent<AudioSource>();
        // Playback has to start only where a test calls Play, since it decides whether the
        // switcher acts.
        audio->playOnAwake = false;
        audio->clip = Clip(1.0);
        switcher = root.AddComponent<Model3DSetActive>();
        switcher->audioSource = audio;
        switcher->GO_Off = off;
        // The two arrays run in parallel: entry i names the fixture's pointer and the switcher's
        // field for the same object.
        GameObject** slots[] = {&on[0], &on[1], &on[2], &on[3]};
        Ref<GameObject>* fields[] = {&switcher->GO_1_On, &switcher->GO_2_On, &switcher->GO_3_On,
                                     &switcher->GO_4_On};
        for (int i = 0; i < 4; ++i) {
            *slots[i] = &world.CreateObject("On" + std::to_string(i + 1), &root);
            (*slots[i])->SetActive(false);
            *fields[i] = *slots[i];
        }
        world.Spawn(root);
    }

    void ExpectShownState() {
        EXPECT_FALSE(off->ActiveSelf());
        for (GameObject* o : on)
            EXPECT_TRUE(o->ActiveSelf()) << o->Name();
    }

    World world;
    GameObject& root = world.CreateObject("Root");
    GameObject* off = &world.CreateObject("Off", &root);
    GameObject* on[4] = {};
    AudioSource* audio;
    Model3DSetActive* switcher;
};

TEST_F(Model3DSetActiveTest, WithoutPlaybackEveryFrameRestoresTheFiveObjects) {
    world.Step();
    ExpectShownState();
    on[0]->SetActive(false);
    off->SetActive(true);
    world.Step();
    ExpectShownState();
}

// The one-second clip lasts 60 frames. After 30 the altered states must still stand; after 61 it
// has ended and the switcher has restored them.
TEST_F(Model3DSetActiveTest, DuringPlaybackTheObjectsKeepWhateverStateTheyHave) {
    world.Step();
    audio->Play();
    on[1]->SetActive(false);
    off->SetActive(true);
    StepFrames(world, 30);
    EXPECT_TRUE(off->ActiveSelf());
    EXPECT_FALSE(on[1]->ActiveSelf());
    StepFrames(world, 31); // the clip has ended
    ExpectShownState();
}

} // namespace
} // namespace folio::test
