/*
 * Checks three layers in turn: the shuffle that keeps the first element in place, the setting that
 * deals colours out in a cycle, and the view that fades a material's tint up, holds it and fades
 * it down. The layers meet in one shared setting: each view made by the fixture takes the next
 * colour while it is spawned, so creation order decides which colour it gets. The fade tests then
 * step the world frame by frame, at 60 frames a second, and compare the tint, the two events and
 * the kept timeCounter with the expected moments.
 */
#include "platform/engine/scene.h"
#include "vb_fixture.h"
#include "virtual_buttons/shuffler.h"

#include <algorithm>
#include <set>

namespace folio::test {
namespace {

// All four have alpha 1, so an alpha of 0.5 or 0 in a view's colours must come from the material
// or the unlit state, not from the setting.
const Color A{1, 0, 0, 1}, B{0, 1, 0, 1}, C{0, 0, 1, 1}, D{1, 1, 0, 1};
const Color kWhite = Color::White();

TEST(ShufflerTest, ShortArraysStayAsTheyAre) {
    Application app;
    // With the first element fixed, two entries leave just one to shuffle, which has nowhere else
    // to go.
    for (size_t n : {0u, 1u, 2u}) {
        std::vector<int> v(n);
        for (size_t i = 0; i < n; ++i)
            v[i] = int(i);
        auto before = v;
        for (int k = 0; k < 20; ++k)
            Shuffler::Shuffle(v, app);
        EXPECT_EQ(v, before) << n;
    }
}

TEST(ShufflerTest, TheFirstElementNeverMovesAndTheRestAreReordered) {
    Application app;
    std::vector<std::string> v = {"a", "b", "c", "d", "e"};
    std::set<std::vector<std::string>> seen;
    // Four movable elements have 4! = 24 orders. If they are equally likely, 200 shuffles miss a
    // given one with a chance of (23/24)^200, about 0.0002, so seeing all 24 is a practical check.
    for (int k = 0; k < 200; ++k) {
        Shuffler::Shuffle(v, app);
        ASSERT_EQ(v[0], "a");
        auto sorted = v;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 24u) << "every order of the last four turns up";
}

// The index moves on before the colour is read. From 0 it goes 1, 2, 3, 0, 1, which gives B, C, D,
// A, B and leaves index at 1.
TEST(SettingTest, HandsColoursOutFromTheSecondEntryRound) {
    VirtualButtonSetting s;
    s.colors = {A, B, C, D};
    std::vector<Color> got;
    for (int i = 0; i < 5; ++i)
        got.push_back(s.GetColor());
    EXPECT_EQ(got, (std::vector<Color>{B, C, D, A, B}));
    EXPECT_EQ(s.index, 1);
}

TEST(SettingTest, OneColourAlwaysAndNoneGivesOpaqueWhite) {
    VirtualButtonSetting one;
    one.colors = {C};
    EXPECT_EQ(one.GetColor(), C);
    EXPECT_EQ(one.GetColor(), C);
    // An empty list must not move the index or take a remainder by zero: GetColor answers white
    // and the index stays 0.
    VirtualButtonSetting none;
    EXPECT_EQ(none.GetColor(), kWhite);
    EXPECT_EQ(none.index, 0);
    Application app;
    none.SheffleColor(app);
    EXPECT_TRUE(none.colors.empty());
}

TEST(SettingTest, TwoColoursSurviveAnyShuffleAndAlternate) {
    VirtualButtonSetting s;
    s.colors = {A, B};
    Application app;
    for (int i = 0; i < 10; ++i)
        s.SheffleColor(app);
    EXPECT_EQ(s.colors, (std::vector<Color>{A, B}));
    EXPECT_EQ(s.GetColor(), B);
    EXPECT_EQ(s.GetColor(), A);
    EXPECT_EQ(s.GetColor(), B);
}

// A view on its own object with a renderer whose material has alpha 0.5 in "_TintColor".
struct ViewTest : VbTest {
    std::shared_ptr<VirtualButtonSetting> setting = Setting({A, B, C, D});
    int onEvents = 0, offEvents = 0;

    // Renderer, tint and setting are all in place before Spawn, because by the time it returns the
    // view has taken its colour and combined it with the material's alpha. Anything set later
    // would miss that.
    ViewVirtualButton* MakeView(const std::string& name) {
        GameObject& o = world.CreateObject(name);
        auto* renderer = o.AddComponent<MeshRenderer>();
        renderer->material.SetColor(ViewVirtualButton::TINT_COLOR, {0.3f, 0.3f, 0.3f, 0.5f});
        auto* view = o.AddComponent<ViewVirtualButton>();
        view->rendererMy = renderer;
        view->setting = setting;
        view->OnEvent.AddDataListener([this] { ++onEvents; });
        view->OffEvent.AddDataListener([this] { ++offEvents; });
        world.Spawn(o);
        return view;
    }
    static Color Tint(ViewVirtualButton* v) {
        return v->rendererMy->material.GetColor(ViewVirtualButton::TINT_COLOR);
    }
    // Steps until `pred` holds, at most `limit` frames; returns the frames stepped.
    template <class P> int StepUntil(P pred, int limit = 1000) {
        // The predicate is tested before each step, so a condition that already holds returns 0.
        // Reaching the limit is not reported as a failure; callers must check the state
        // themselves.
        int n = 0;
        while (!pred() && n < limit) {
            world.Step();
            ++n;
        }
        return n;
    }
};

void ExpectNear(Color got, Color want, float tol = 1e-4f) {
    EXPECT_NEAR(got.r, want.r, tol);
    EXPECT_NEAR(got.g, want.g, tol);
    EXPECT_NEAR(got.b, want.b, tol);
    EXPECT_NEAR(got.a, want.a, tol);
}

TEST_F(ViewTest, ViewsTakeTheirColoursInTurnWithTheMaterialsAlpha) {
    std::vector<Color> finish;
    for (const char* n : {"V1", "V2", "V3", "V4"})
        finish.push_back(MakeView(n)->finishColor);
    EXPECT_EQ(finish, (std::vector<Color>{
                          {0, 1, 0, 0.5f}, {0, 0, 1, 0.5f}, {1, 1, 0, 0.5f}, {1, 0, 0, 0.5f}}));
    // The fifth view wraps round to B. Its startColor keeps the same red, green and blue with
    // alpha 0, so a fade changes alpha alone.
    auto* v = MakeView("V5");
    EXPECT_EQ(v->startColor, (Color{0, 1, 0, 0}));
    EXPECT_EQ(Tint(v), v->startColor) << "unlit at creation";
}

TEST_F(ViewTest, ALaterSceneSharingTheSettingsContinuesTheCycle) {
    MakeView("V1");
    MakeView("V2");
    // Every object of the first scenes goes, yet the position in the cycle survives because it
    // lives in the shared setting, not in a view.
    for (auto& scene : world.Scenes())
        for (auto& root : scene->Roots())
            root->Destroy();
    world.Step();
    Scene& later = world.CreateScene("Later");
    GameObject& o = world.CreateObject("Later", nullptr, &later);
    auto* view = o.AddComponent<ViewVirtualButton>();
    // No tint is set on this material, and the expected finishColor has alpha 1 where the other
    // views have 0.5.
    view->rendererMy = o.AddComponent<MeshRenderer>();
    view->setting = setting;
    world.Spawn(o);
    EXPECT_EQ(view->finishColor, (Color{1, 1, 0, 1})) << "D follows B and C";
}

TEST_F(ViewTest, OneOnFadesInHoldsAndFadesOutToTheUnlitColour) {
    auto* v = MakeView("V");
    world.Step();
    v->On();
    EXPECT_EQ(onEvents, 1);
    EXPECT_TRUE(v->coroutine);
    double start = world.Time();
    // The fade-in lasts 1 s, or 60 frames, and the hold 0.75 s, or 45 frames. The tolerances
    // absorb the frame in which one phase passes into the next.
    int fadeIn = StepUntil([&] { return Tint(v) == v->finishColor; });
    EXPECT_NEAR(fadeIn, 60, 1);
    int hold = StepUntil([&] { return offEvents == 1; });
    EXPECT_NEAR(world.Time() - start, 1.0 + 0.75, 2.5 / 60);
    EXPECT_NEAR(hold, 45, 2);
    // The fade-out may already have begun in the frame that raises OffEvent. One frame lowers
    // alpha by 0.5/60, about 0.008, which fits within 0.02.
    ExpectNear(Tint(v), v->finishColor, 0.02f);
    int fadeOut = StepUntil([&] { return !v->coroutine; });
    EXPECT_NEAR(fadeOut, 60, 2);
    EXPECT_EQ(Tint(v), v->startColor);
    EXPECT_LT(v->timeCounter, 0);
    EXPECT_EQ(onEvents, 1);
    EXPECT_EQ(offEvents, 1);
}

TEST_F(ViewTest, OnDuringTheHoldHoldsAFullTimeActiveAgain) {
    auto* v = MakeView("V");
    world.Step();
    v->On();
    StepUntil([&] { return Tint(v) == v->finishColor; });
    // 30 frames use up 0.5 s of the hold. Had the second On not restarted it, OffEvent would come
    // 0.25 s later instead of 0.75 s.
    Steps(30); // well into the 0.75 s hold
    double again = world.Time();
    v->On();
    EXPECT_EQ(onEvents, 2);
    EXPECT_EQ(Tint(v), v->finishColor) << "no colour change";
    StepUntil([&] { return offEvents == 1; });
    EXPECT_NEAR(world.Time() - again, 0.75, 2.5 / 60);
}

TEST_F(ViewTest, OnDuringTheFadeOutTurnsBackUpFromTheCurrentLevel) {
    auto* v = MakeView("V");
    world.Step();
    v->On();
    StepUntil([&] { return offEvents == 1; });
    // Half of a 60-frame fade-out leaves alpha near 0.25, inside the bounds below, and the way
    // back up therefore takes about 30 frames rather than 60.
    Steps(30); // half way down
    float level = Tint(v).a;
    ASSERT_GT(level, 0.1f);
    ASSERT_LT(level, 0.4f);
    v->On();
    EXPECT_EQ(onEvents, 2);
    EXPECT_GT(Tint(v).a, level) << "goes on up from where it was";
    EXPECT_LT(Tint(v).a, level + 0.05f);
    int up = StepUntil([&] { return Tint(v) == v->finishColor; });
    EXPECT_NEAR(up, 30, 2);
    StepUntil([&] { return offEvents == 2; });
    EXPECT_EQ(offEvents, 2) << "the next fade-out announces itself again";
}

// Disabling stops the coroutine but keeps timeCounter, while enabling resets only the tint. The
// next On finds the fade-in already complete and holds with the unlit tint; the colour appears
// when the fade-out starts from the full level.
TEST_F(ViewTest, DisabledDuringTheHoldThenOnSkipsTheFadeIn) {
    auto* v = MakeView("V");
    world.Step();
    v->On();
    StepUntil([&] { return Tint(v) == v->finishColor; });
    Steps(10);
    v->SetEnabled(false);
    EXPECT_FALSE(v->coroutine);
    EXPECT_EQ(Tint(v), v->finishColor) << "the colour stays as it was";
    v->SetEnabled(true);
    EXPECT_EQ(Tint(v), v->startColor);
    v->On();
    EXPECT_EQ(Tint(v), v->startColor) << "timeCounter is past timeFede: no fade-in";
    double held = world.Time();
    StepUntil([&] { return offEvents == 1; });
    EXPECT_NEAR(world.Time() - held, 0.75, 2.5 / 60);
    ExpectNear(Tint(v), v->finishColor, 0.02f);
    StepUntil([&] { return !v->coroutine; });
    EXPECT_EQ(Tint(v), v->startColor);
}

TEST_F(ViewTest, DisabledDuringTheFadeInThenOnJumpsToTheKeptLevel) {
    auto* v = MakeView("V");
    world.Step();
    v->On();
    // On itself advances the first frame, so 29 more steps make 30 frames, or 0.5 s.
    Steps(29);
    float kept = v->timeCounter;
    ASSERT_NEAR(kept, 0.5f, 0.02f);
    v->SetEnabled(false);
    v->SetEnabled(true);
    EXPECT_EQ(Tint(v), v->startColor);
    EXPECT_EQ(v->timeCounter, kept);
    v->On();
    // On moves the kept counter on by one frame at once: 0.5 * (0.5 + 1/60) is about 0.258, so the
    // tint jumps there from alpha 0.
    EXPECT_NEAR(Tint(v).a, 0.5f * (kept + world.DeltaTime()), 1e-4f);
}

TEST_F(ViewTest, ZeroFadeTimeNeverLightsButStillAnnounces) {
    setting->timeFede = 0;
    auto* v = MakeView("V");
    world.Step();
    v->On();
    double start = world.Time();
    StepUntil([&] { return offEvents == 1; });
    // With no fade time, a single frame comes before the 0.75 s hold.
    EXPECT_NEAR(world.Time() - start, 1.0 / 60 + 0.75, 1.5 / 60);
    StepUntil([&] { return !v->coroutine; });
    EXPECT_EQ(Tint(v), v->startColor);
    EXPECT_EQ(onEvents, 1);
}

TEST_F(ViewTest, WithoutARendererOrSettingsTheViewIsInert) {
    // This object has a setting but no renderer. On must then raise nothing and start no
    // coroutine, and the shared cycle must stay where it was for the next view.
    GameObject& o = world.CreateObject("Bare");
    auto* view = o.AddComponent<ViewVirtualButton>();
    view->setting = setting;
    view->OnEvent.AddDataListener([this] { ++onEvents; });
    world.Spawn(o);
    view->On();
    EXPECT_EQ(onEvents, 0);
    EXPECT_FALSE(view->coroutine);
    EXPECT_EQ(setting->index, 0) << "an inert view takes no colour";
}

TEST_F(ViewTest, ViewsNeverShareAColourThroughTheirMaterials) {
    auto* v1 = MakeView("V1");
    auto* v2 = MakeView("V2");
    world.Step();
    v1->On();
    // 70 frames cover the 60 of the fade-in and end inside the 45 of the hold, so the first view
    // shows exactly its finishColor.
    Steps(70);
    EXPECT_EQ(Tint(v1), v1->finishColor);
    EXPECT_EQ(Tint(v2), v2->startColor);
}

} // namespace
} // namespace folio::test
