/*
 * Traces how page reports drive the helper toggle and checks both the resulting state and the
 * exact order of the reports. An activator passes its page's found or lost report on as a class
 * event and writes the helper's interactable state, which also switches the toggle off. The
 * fixture's recorder collects these reports as text lines, so tests clear it just before the step
 * they examine. The last page to report decides, whatever other pages are still tracked.
 */
#include "platform/engine/scene.h"
#include "vb_fixture.h"
#include "virtual_buttons/addeder_toggle_helper_reset_state_in_ter.h"
#include "virtual_buttons/toggle_helper_reset_state_tarvex.h"

namespace folio::test {
namespace {

// Two pages with activators (P1 allows the helper, P2 does not) and the helper toggle.
struct PresenceTest : VbTest {
    GameObject* p1 = nullptr;
    GameObject* p2 = nullptr;
    ToggleHelper* helper = nullptr;
    Toggle* toggle = nullptr;

    // The pages are spawned in this order so that P2's first frame runs after P1's and has the
    // last word on the helper. The start-up reports are then cleared, so tests see only what they
    // cause.
    void Build(bool p1Active = true, bool p2Active = false) {
        helper = Helper();
        toggle = helper->toggle.Get();
        p1 = &Page("P1");
        Activator(*p1, p1Active);
        p2 = &Page("P2");
        Activator(*p2, p2Active);
        world.Spawn(helper->Object());
        world.Spawn(*p1);
        world.Spawn(*p2);
        world.Step();
        rec->Clear();
    }
    // The user's tap on the toggle.
    void UserOn() { ASSERT_TRUE(toggle->Tap()); }
    // Leaves out the found and lost lines, for tests that care about the toggle's reports alone.
    std::vector<std::string> HelperLines() const { return rec->Only("helper:"); }
};

using Lines = std::vector<std::string>;

TEST_F(PresenceTest, CreationLeavesTheToggleOffAndNotInteractableAndReportsFalseTwice) {
    helper = Helper();
    // Put on silently, so that creation has something to switch off. The two false lines are the
    // toggle's own change and the explicit report after it; no step is needed, as this happens
    // within Spawn.
    helper->toggle->SetIsOnWithoutNotify(true);
    world.Spawn(helper->Object());
    EXPECT_EQ(ToggleHelper::Instance.Get(), helper);
    EXPECT_FALSE(helper->toggle->IsOn());
    EXPECT_FALSE(helper->Interactable());
    EXPECT_EQ(rec->Only("helper:"), (Lines{"helper:false", "helper:false"}));
}

// No page is found yet, so the start order decides: P1 allows the helper, P2 then forbids it, and
// P3, started later, allows it again. P3 adds one line only, because the toggle was already off.
TEST_F(PresenceTest, TheActivatorWhoseFirstFrameRunsLastDecidesUntilTheFirstReport) {
    Build(true, false);
    EXPECT_FALSE(helper->Interactable()) << "P2 started last and forbids the helper";
    GameObject& p3 = Page("P3");
    Activator(p3, true);
    world.Spawn(p3);
    world.Step();
    EXPECT_TRUE(helper->Interactable());
    EXPECT_EQ(HelperLines(), (Lines{"helper:false"}));
}

// The class event comes before the helper's reports: P2's found line is recorded first, then the
// two lines for switching the toggle off.
TEST_F(PresenceTest, FollowsThePageFoundLastAndAnyLostReport) {
    Build(true, false);
    Found(*p1);
    EXPECT_TRUE(helper->Interactable());
    EXPECT_EQ(rec->Only("found:"), (Lines{"found:true"}));
    UserOn();
    EXPECT_TRUE(toggle->IsOn());
    rec->Clear();

    Found(*p2); // the toggle was on: its own report, then the explicit one
    EXPECT_FALSE(helper->Interactable());
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_EQ(rec->lines, (Lines{"found:false", "helper:false", "helper:false"}));
    EXPECT_FALSE(toggle->Tap()) << "cannot be switched on while not interactable";

    // Starts over so that P1 is now the page found last and the helper is interactable while both
    // are tracked.
    Lost(*p2);
    Lost(*p1);
    Found(*p2);
    Found(*p1);
    ASSERT_TRUE(helper->Interactable());
    rec->Clear();
    // A lost report forbids the helper whichever page sends it. The toggle was off already, so a
    // single helper line follows.
    Lost(*p2); // P1 is still tracked
    EXPECT_FALSE(helper->Interactable());
    EXPECT_EQ(rec->lines, (Lines{"lost", "helper:false"}));
}

// Both pages allow the helper, so interactable is written as true over true. The toggle goes off
// all the same: the write is never skipped as unchanged.
TEST_F(PresenceTest, AFoundReportSwitchesTheToggleOffWhileAnotherPageStaysTracked) {
    Build(true, true);
    Found(*p1);
    UserOn();
    rec->Clear();
    Found(*p2);
    EXPECT_TRUE(helper->Interactable());
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_EQ(HelperLines(), (Lines{"helper:false", "helper:false"}));
}

// The number of reports depends on the toggle: on before the write gives its own change plus the
// explicit report, off before it gives the explicit report alone. The value written does not
// matter for this.
TEST_F(PresenceTest, WritingInteractableAlwaysSwitchesOff) {
    Build(true, true);
    Found(*p1);
    rec->Clear();
    UserOn();
    EXPECT_EQ(HelperLines(), (Lines{"helper:true"}));
    rec->Clear();
    helper->SetInteractable(true);
    EXPECT_TRUE(helper->Interactable());
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_EQ(HelperLines(), (Lines{"helper:false", "helper:false"}));
    rec->Clear();
    helper->SetInteractable(true);
    EXPECT_EQ(HelperLines(), (Lines{"helper:false"})) << "already off: raised once";
}

// The cover has no activator, so its reports leave interactable alone and raise no class event:
// the recorder shows no lost line, just the toggle's own change.
TEST_F(PresenceTest, ResetStateOnlyTargetSwitchesOffButKeepsInteractable) {
    Build(true, true);
    GameObject& cover = Page("Cover");
    // Placed below the relay's object to show that the component looks upwards for its relay.
    world.CreateObject("Deep", &cover).AddComponent<ToggleHelperResetStateTarvex>();
    world.Spawn(cover);
    world.Step();
    Found(cover);
    Found(*p1);
    UserOn();
    rec->Clear();
    Lost(cover);
    EXPECT_TRUE(helper->Interactable());
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_EQ(rec->lines, (Lines{"helper:false"}));
    rec->Clear();
    Found(cover);
    Lost(cover);
    EXPECT_TRUE(rec->lines.empty()) << "already off: nothing";
}

// The order of the two components sets the order of their listeners. One only switches the toggle
// off, the other also forbids the helper, so the end state is the same either way.
TEST_F(PresenceTest, TargetWithBothComponentsEndsOffAndNotInteractableInEitherOrder) {
    for (bool resetFirst : {true, false}) {
        SCOPED_TRACE(resetFirst ? "reset listener first" : "activator first");
        helper = Helper();
        toggle = helper->toggle.Get();
        GameObject& page = Page(resetFirst ? "PA" : "PB");
        if (resetFirst)
            page.AddComponent<ToggleHelperResetStateTarvex>();
        Activator(page, true);
        if (!resetFirst)
            page.AddComponent<ToggleHelperResetStateTarvex>();
        world.Spawn(helper->Object());
        world.Spawn(page);
        world.Step();
        Found(page);
        UserOn();
        Lost(page);
        EXPECT_FALSE(helper->Interactable());
        EXPECT_FALSE(toggle->IsOn());
        // Removed within the loop, with a step to carry it out, so that the second pass does not
        // meet the first pass's helper or page.
        helper->Object().Destroy();
        page.Destroy();
        world.Step();
    }
}

// The first-frame write does not depend on a relay: the helper becomes interactable from isActive
// alone, and the absent relay is accepted without a log line.
TEST_F(PresenceTest, WithoutARelayTheActivatorStillWritesTheToggleAndListensToNothing) {
    helper = Helper();
    world.Spawn(helper->Object());
    GameObject& loose = world.CreateObject("Loose");
    auto* activator = Activator(loose, true);
    world.Spawn(loose);
    world.Step();
    EXPECT_TRUE(helper->Interactable());
    EXPECT_FALSE(activator->targetEventRelay);
    EXPECT_TRUE(world.Log().Lines().empty());
}

// Both Page and Inner carry a relay above the leaf. The search stops at the closer one, and the
// counts of one show that the activator listens there once per event.
TEST_F(PresenceTest, ActivatorBelowThePageUsesTheNearestRelayAndRemovesItsListenersAtDestruction) {
    GameObject& page = Page("Page");
    GameObject& inner = Page("Inner", &page);
    GameObject& leaf = world.CreateObject("Leaf", &inner);
    auto* activator = Activator(leaf, true);
    world.Spawn(page);
    world.Step();
    auto* innerRelay = inner.GetComponent<TargetEventRelay>();
    EXPECT_EQ(activator->targetEventRelay.Get(), innerRelay);
    EXPECT_EQ(innerRelay->OnTargetFound.ListenerCount(), 1u);
    EXPECT_EQ(innerRelay->OnTargetLost.ListenerCount(), 1u);
    leaf.Destroy();
    world.Step();
    EXPECT_EQ(innerRelay->OnTargetFound.ListenerCount(), 0u);
    EXPECT_EQ(innerRelay->OnTargetLost.ListenerCount(), 0u);
}

// The relay goes first, so the activator's reference turns empty. Its own destruction must then
// leave out the removal of its listeners; getting through the last step is the check.
TEST_F(PresenceTest, ActivatorOutlivingItsRelaySkipsItAtDestruction) {
    GameObject& page = Page("Page");
    GameObject& child = world.CreateObject("Child", &page);
    auto* activator = Activator(child, true);
    world.Spawn(page);
    world.Step();
    page.GetComponent<TargetEventRelay>()->Destroy();
    world.Step();
    EXPECT_FALSE(activator->targetEventRelay);
    child.Destroy();
    world.Step();
}

// Each new helper takes over Instance. Destroying the older one must not clear it, because by then
// it refers to the newer one.
TEST_F(PresenceTest, InstanceIsTheNewestHelperAndNoneOnceThatOneIsGone) {
    ToggleHelper* first = Helper();
    world.Spawn(first->Object());
    ToggleHelper* second = Helper();
    world.Spawn(second->Object());
    EXPECT_EQ(ToggleHelper::Instance.Get(), second);
    first->Object().Destroy();
    world.Step();
    EXPECT_EQ(ToggleHelper::Instance.Get(), second);
    second->Object().Destroy();
    world.Step();
    EXPECT_FALSE(ToggleHelper::Instance);

    // An activator starting after that finds no helper and skips it.
    GameObject& page = Page("Page");
    Activator(page, true);
    world.Spawn(page);
    // Cleared before the step, since the activator's write to the helper would come in its first
    // frame.
    rec->Clear();
    world.Step();
    EXPECT_TRUE(rec->Only("helper:").empty());
}

// The found and lost events belong to the class, not to a helper, so they are raised even when
// there is no toggle to write. The found line carries the page's own false.
TEST_F(PresenceTest, ClassEventsWorkWithoutAnyHelper) {
    GameObject& page = Page("Page");
    Activator(page, false);
    world.Spawn(page);
    world.Step();
    Found(page);
    Lost(page);
    EXPECT_EQ(rec->lines, (Lines{"found:false", "lost"}));
}

// Of the four relays two count: A's and BChild's, the latter although its root has none. Hidden is
// inactive and C is in another scene. The result follows the order of the roots, A before B.
TEST_F(PresenceTest, GathererCollectsRelaysOnActiveObjectsOfItsSceneOnly) {
    Scene& scene = world.CreateScene("Book");
    GameObject& a = world.CreateObject("A", nullptr, &scene);
    a.AddComponent<TargetEventRelay>();
    GameObject& hidden = world.CreateObject("Hidden", &a);
    hidden.SetActive(false);
    hidden.AddComponent<TargetEventRelay>();
    GameObject& b = world.CreateObject("B", nullptr, &scene);
    GameObject& bChild = world.CreateObject("BChild", &b);
    bChild.AddComponent<TargetEventRelay>();
    GameObject& gatherer = world.CreateObject("Gatherer", nullptr, &scene);
    auto* g = gatherer.AddComponent<AddederToggleHelperResetStateInTER>();
    Scene& other = world.CreateScene("Other");
    world.CreateObject("C", nullptr, &other).AddComponent<TargetEventRelay>();
    for (auto* root : {&a, &b, &gatherer})
        world.Spawn(*root);
    // The other scene's object is spawned too, so its relay is left out because of its scene and
    // not because it never started.
    world.Spawn(*other.Root(0));
    world.Step();
    ASSERT_EQ(g->targetEventRelays.size(), 2u);
    EXPECT_EQ(g->targetEventRelays[0].Get(), a.GetComponent<TargetEventRelay>());
    EXPECT_EQ(g->targetEventRelays[1].Get(), bChild.GetComponent<TargetEventRelay>());
}

} // namespace
} // namespace folio::test
