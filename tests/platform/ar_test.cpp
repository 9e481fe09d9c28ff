/*
 * Checks how tracking reports for an image target spread to the content below it, to event
 * listeners, to virtual buttons and to the camera, and when a toggle reports a change. The target
 * tests share a fixture whose listeners log each found or lost event together with the state of a
 * hidden mesh at that moment. Tests drive the target with SetTracked and the world with Step, then
 * compare the log. Since a world's first step can itself raise an event, several tests clear the
 * log before the part they examine.
 */
#include "platform/ar/ar_virtual_button.h"
#include "platform/ar/image_target.h"
#include "platform/engine/controls.h"
#include "platform/engine/platform_types.h"
#include "platform/engine/renderers.h"
#include "platform/engine/world.h"

#include <gtest/gtest.h>

namespace folio {
namespace {

// Builds a page with target, relay and collider, and an inactive child holding a mesh. The world
// owns the objects; the raw pointers here are only shortcuts into it and last as long as it does.
struct RelayFixture : ::testing::Test {
    static void SetUpTestSuite() { RegisterPlatformTypes(); }
    World world;
    GameObject* page = nullptr;
    ImageTarget* target = nullptr;
    TargetEventRelay* relay = nullptr;
    MeshRenderer* hiddenMesh = nullptr;
    Collider* collider = nullptr;
    std::vector<std::string> events;

    void SetUp() override {
        page = &world.CreateObject("Page");
        target = page->AddComponent<ImageTarget>();
        relay = page->AddComponent<TargetEventRelay>();
        collider = page->AddComponent<Collider>();
        GameObject& hidden = world.CreateObject("Hidden", page);
        hidden.SetActive(false);
        hiddenMesh = hidden.AddComponent<MeshRenderer>();
        // The mesh is read inside the listener, so the logged word shows whether the relay had
        // switched the content before it raised the event.
        relay->OnTargetFound.AddDataListener([this] {
            events.push_back(std::string("found:") + (hiddenMesh->Enabled() ? "shown" : "hidden"));
        });
        relay->OnTargetLost.AddDataListener([this] {
            events.push_back(std::string("lost:") + (hiddenMesh->Enabled() ? "shown" : "hidden"));
        });
        // Spawned last, so the listeners are in place before the page's first frame.
        world.Spawn(*page);
    }
};

// The second step proves that the first lost report is not repeated on later frames. The collider
// on the page itself is switched off too, not just the content of its children.
TEST_F(RelayFixture, RaisesLostOnceAtItsFirstFrameWhenTheTargetIsNotInView) {
    world.Step();
    world.Step();
    EXPECT_EQ(events, (std::vector<std::string>{"lost:hidden"}));
    EXPECT_FALSE(collider->Enabled());
}

TEST_F(RelayFixture, SwitchesContentBelowEvenOnInactiveObjectsBeforeRaising) {
    world.Step();
    // Drops the lost event of the first step, leaving only what the SetTracked calls raise.
    events.clear();
    EXPECT_TRUE(target->SetTracked(true));
    EXPECT_FALSE(target->SetTracked(true)) << "no report without a change";
    target->SetTracked(false);
    EXPECT_EQ(events, (std::vector<std::string>{"found:shown", "lost:hidden"}));
}

TEST_F(RelayFixture, TargetInViewAtStartRaisesNoLost) {
    target->SetTracked(true);
    // Removes the found event raised by SetTracked above, so an empty log means that the step
    // raised nothing.
    events.clear();
    world.Step();
    EXPECT_TRUE(events.empty());
}

// Logs the name taken from the button it is handed, which also shows that the handler receives the
// reporting button.
class PressProbe : public Component {
public:
    std::vector<std::string> seen;
    static void Register(TypeBuilder<PressProbe>&) {}
    void Pressed(ArVirtualButton* b) { seen.push_back("press " + b->buttonName); }
    void Released(ArVirtualButton* b) { seen.push_back("release " + b->buttonName); }
};

// Of seven reports only two get through. The first pair comes before tracking starts, the repeated
// press changes nothing, and the last press comes while the button's object is inactive.
TEST_F(RelayFixture, ButtonReportsReachHandlersOnlyWhileActiveAndTracked) {
    GameObject& bo = world.CreateObject("B1", page);
    auto* button = bo.AddComponent<ArVirtualButton>();
    button->buttonName = "B1";
    auto* probe = bo.AddComponent<PressProbe>();
    world.Spawn(bo);
    button->AddPressedHandler(ArVirtualButton::Handler::Of<&PressProbe::Pressed>(probe));
    button->AddReleasedHandler(ArVirtualButton::Handler::Of<&PressProbe::Released>(probe));

    button->Report(true); // target not tracked
    button->Report(false);
    target->SetTracked(true);
    button->Report(true);
    button->Report(true);
    button->Report(false);
    bo.SetActive(false);
    button->Report(true);
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"press B1", "release B1"}));
}

// Nobody calls SetTracked(false) here: disabling the camera must itself drop the target's tracking
// as well as make ReportsAllowed false for this world.
TEST_F(RelayFixture, ArCameraOffLosesTrackedTargets) {
    GameObject& cam = world.CreateObject("ARCamera");
    auto* arCamera = cam.AddComponent<ArCamera>();
    world.Spawn(cam);
    target->SetTracked(true);
    EXPECT_TRUE(ArCamera::ReportsAllowed(world));
    arCamera->SetEnabled(false);
    EXPECT_FALSE(target->IsTracked());
    EXPECT_FALSE(ArCamera::ReportsAllowed(world));
}

// The first tap turns the toggle on and SetIsOn(false) turns it off, giving the two reports. The
// two refused taps must return false and also add no report.
TEST(Controls, ToggleReportsEveryChangeAndTapsOnlyWhileInteractableAndItsCanvasEnabled) {
    // This test does not use RelayFixture, so it has to register the types itself before creating
    // components.
    RegisterPlatformTypes();
    World world;
    GameObject& canvasObject = world.CreateObject("Canvas");
    auto* canvas = canvasObject.AddComponent<Canvas>();
    GameObject& to = world.CreateObject("Toggle", &canvasObject);
    auto* toggle = to.AddComponent<Toggle>();
    std::vector<bool> reports;
    toggle->onValueChanged.AddDataListener([&](bool v) { reports.push_back(v); });
    world.Spawn(canvasObject);

    EXPECT_TRUE(toggle->Tap());
    toggle->SetIsOn(true); // unchanged: no report
    toggle->SetIsOn(false);
    toggle->interactable = false;
    EXPECT_FALSE(toggle->Tap());
    toggle->interactable = true;
    canvas->SetEnabled(false);
    EXPECT_FALSE(toggle->Tap());
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
}

} // namespace
} // namespace folio
