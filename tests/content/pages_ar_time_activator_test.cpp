/*
 * Drives a page activator through a simulated world and checks what is visible after given numbers
 * of frames. A call shows the start object at once and schedules a delayed step that activates one
 * set of objects and then deactivates another. Sixty steps of the world add up to one second, so
 * the tests count frames instead of waiting. The fixture spawns the page and runs one frame before
 * each test body.
 */
#include "content/pages_ar_time_activator.h"
#include "content_test_util.h"

#include <gtest/gtest.h>

namespace folio::test {
namespace {

struct ActivatorFixture : ::testing::Test {
    World world;
    PagesARTimeActivator* activator = nullptr;
    GameObject* start = nullptr;
    GameObject* shown = nullptr;
    GameObject* hidden = nullptr;
    GameObject* both = nullptr;

    // The objects begin in the state opposite to the one the delayed step gives them, so a switch
    // can be seen. The object listed in both sets ends in whichever state is applied last.
    void SetUp() override {
        GameObject& root = world.CreateObject("Page");
        activator = root.AddComponent<PagesARTimeActivator>();
        start = &world.CreateObject("Start", &root);
        shown = &world.CreateObject("Shown", &root);
        hidden = &world.CreateObject("Hidden", &root);
        both = &world.CreateObject("Both", &root);
        start->SetActive(false);
        shown->SetActive(false);
        both->SetActive(false);
        activator->startObj = start;
        activator->objectActive = {shown, both};
        activator->objectDisActive = {hidden, both};
        world.Spawn(root);
        world.Step();
    }
    void StepFor(int frames) {
        for (int i = 0; i < frames; ++i)
            world.Step();
    }
};

TEST_F(ActivatorFixture, ShowsTheStartAtOnceAndSwitchesTheSetsOneSecondLater) {
    double t0 = world.Time();
    activator->Active();
    EXPECT_TRUE(start->ActiveSelf());
    EXPECT_FALSE(shown->ActiveSelf());
    StepFor(59);
    EXPECT_FALSE(shown->ActiveSelf());
    world.Step();
    EXPECT_NEAR(world.Time() - t0, 1.0, 1e-9);
    EXPECT_TRUE(shown->ActiveSelf());
    EXPECT_FALSE(hidden->ActiveSelf());
    EXPECT_FALSE(both->ActiveSelf()) << "deactivation runs after activation";
}

TEST_F(ActivatorFixture, EachCallRunsItsOwnDelayedStepNeverMerged) {
    std::vector<double> runs;
    double t0 = world.Time();
    activator->Active();
    // The first call is due at frame 60 and the second, made after 30 steps, at frame 90.
    // Switching the object off after each sighting lets the second activation show up as a run of
    // its own.
    for (int i = 0; i < 150; ++i) {
        if (i == 30)
            activator->Active(); // 0.5 s after the first
        world.Step();
        if (shown->ActiveSelf()) {
            runs.push_back(world.Time() - t0);
            shown->SetActive(false);
        }
    }
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NEAR(runs[0], 1.0, 1e-9);
    EXPECT_NEAR(runs[1], 1.5, 1e-9);
}

TEST_F(ActivatorFixture, CalledByNameThroughTheRegistry) {
    const MethodInfo* m = activator->Type()->FindMethod("Active", 0);
    ASSERT_NE(m, nullptr);
    std::string error;
    m->invoke(static_cast<Component*>(activator), {}, error);
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(start->ActiveSelf());
    StepFor(60);
    EXPECT_TRUE(shown->ActiveSelf());
}

TEST_F(ActivatorFixture, PendingStepIsDroppedWithTheComponent) {
    activator->Active();
    // This removes the component while the page object stays. The 90 frames run well past the 60
    // at which the step was due.
    activator->Destroy();
    StepFor(90);
    EXPECT_FALSE(shown->ActiveSelf());
    EXPECT_TRUE(hidden->ActiveSelf());
}

TEST_F(ActivatorFixture, EmptySetsOnlyShowTheStart) {
    activator->objectActive.clear();
    activator->objectDisActive.clear();
    activator->Active();
    StepFor(61);
    EXPECT_TRUE(start->ActiveSelf());
    EXPECT_FALSE(shown->ActiveSelf());
    EXPECT_TRUE(hidden->ActiveSelf());
    EXPECT_TRUE(world.Log().Lines().empty());
}

} // namespace
} // namespace folio::test
