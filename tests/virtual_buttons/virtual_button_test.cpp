/*
 * Checks how a virtual button chooses between two inputs, its printed button on the page and its
 * on-screen twin, and what each input reports. A found page sets the virtual-mode switch to false,
 * which leaves only the twin heard; switching to true applies the button's stored mode. Build
 * brings a test to that first state, and Probe then sends one press, one release and one tap
 * through both inputs and returns the resulting lines. Instance events and class events go into
 * the same record, so their order is checked as well.
 */
#include "vb_fixture.h"

namespace folio::test {
namespace {

using Lines = std::vector<std::string>;

// A tracked page with printed button B (ArVirtualButton + VirtualButton) and its on-screen twin;
// the virtual-mode switch and the mode switches on screen.
struct VirtualButtonTest : VbTest {
    GameObject* page = nullptr;
    GameObject* bObj = nullptr;
    ArVirtualButton* ar = nullptr;
    VirtualButton* vb = nullptr;
    Button* twin = nullptr;
    ToggleVirtual* tv = nullptr;
    Button* tvButton = nullptr;
    Button* manualSwitch = nullptr;
    Button* virtualSwitch = nullptr;

    // Leaves the page found, the virtual mode off and the record empty. Without the printed button
    // `ar` stays null, so Press, Release and Probe must not be used; without the twin `twin` stays
    // null, so Tap must not be.
    void Build(StateClickButton stored, bool withAr = true, bool withTwin = true) {
        GameObject& ui = world.CreateObject("UI");
        if (withTwin)
            twin = world.CreateObject("Twin", &ui).AddComponent<Button>();
        GameObject& tvObj = world.CreateObject("VirtualMode", &ui);
        tvButton = tvObj.AddComponent<Button>();
        tv = tvObj.AddComponent<ToggleVirtual>();
        tv->button = tvButton;
        GameObject& modes = world.CreateObject("Modes", &ui);
        auto* switches = modes.AddComponent<SetStateClickButton>();
        manualSwitch = world.CreateObject("Manual", &modes).AddComponent<Button>();
        virtualSwitch = world.CreateObject("Virtual", &modes).AddComponent<Button>();
        switches->StateManualButton = manualSwitch;
        switches->StateVirtualButton = virtualSwitch;

        page = &Page("Page");
        Activator(*page, true);
        bObj = &world.CreateObject("B", page);
        if (withAr)
            ar = bObj->AddComponent<ArVirtualButton>();
        vb = bObj->AddComponent<VirtualButton>();
        // The mode is set before spawning but has no effect yet at the end of Build, because the
        // found report there puts the button on its twin alone.
        vb->stateClickButton = stored;
        vb->manualButton = twin;
        vb->OnClick.AddDataListener([this] { rec->lines.push_back("OnClick"); });
        vb->OffClick.AddDataListener([this] { rec->lines.push_back("OffClick"); });
        world.Spawn(ui);
        world.Spawn(*page);
        world.Step();
        Found(*page); // the virtual-mode switch reports false: on-screen only
        // Drops the lines that building and finding the page have produced, so a test sees only
        // what it causes itself.
        rec->Clear();
    }
    void Press() { ar->Report(true); }
    void Release() { ar->Report(false); }
    // A failed ASSERT leaves only this helper, not the calling test, though the test is still
    // marked as failed.
    void Tap() { ASSERT_TRUE(twin->Tap()); }
    void VirtualModeClick() { ASSERT_TRUE(tvButton->Tap()); }
    std::vector<std::string> Clicks() const {
        std::vector<std::string> out;
        // Keeps the class events "click:" and "off:" and the instance lines "OnClick" and
        // "OffClick"; reports of switches, modes and pages are left out. The match is
        // case-sensitive, so "off:" and "Off" are separate tests.
        for (auto& l : rec->lines)
            if (l.rfind("click:", 0) == 0 || l.rfind("off:", 0) == 0 || l.rfind("On", 0) == 0 ||
                l.rfind("Off", 0) == 0)
                out.push_back(l);
        return out;
    }
    // What one printed press-and-release and one tap give.
    std::vector<std::string> Probe() {
        // The fixed order of press, release and tap tells the inputs apart: a printed button gives
        // four lines, while a tap gives a lone "click:B" at the end.
        rec->Clear();
        Press();
        Release();
        if (twin)
            Tap();
        return Clicks();
    }
};

const Lines kPrinted = {"OnClick", "click:B", "OffClick", "off:B"};
// A tap raises only the class event: no OnClick, and no release to follow.
const Lines kTwin = {"click:B"};
const Lines kBoth = {"OnClick", "click:B", "OffClick", "off:B", "click:B"};

struct ModeCase {
    StateClickButton stored;
    Lines virtualOff; // after a found report: the switch reported false
    Lines virtualOn;  // after a click on the switch: true
};

struct ModeTableTest : VirtualButtonTest, ::testing::WithParamInterface<ModeCase> {};

// Going off, on and off again shows that applying a mode also withdraws the inputs of the one
// before.
TEST_P(ModeTableTest, InputsFollowTheStoredModeAndTheVirtualSwitch) {
    Build(GetParam().stored);
    EXPECT_EQ(Probe(), GetParam().virtualOff);
    VirtualModeClick();
    EXPECT_EQ(Probe(), GetParam().virtualOn);
    VirtualModeClick();
    EXPECT_EQ(Probe(), GetParam().virtualOff);
}

// The switch still reads false after Build, yet enabling gives the result of the virtualOn column:
// it goes by the stored mode and not by the switch.
TEST_P(ModeTableTest, EnablingAppliesTheStoredMode) {
    Build(GetParam().stored);
    vb->SetEnabled(false);
    vb->SetEnabled(true);
    EXPECT_EQ(Probe(), GetParam().virtualOn);
}

// The value 7 matches no named mode. The found report still opens the twin, but applying the
// stored mode then registers neither input, hence the empty list.
INSTANTIATE_TEST_SUITE_P(
    Modes, ModeTableTest,
    ::testing::Values(ModeCase{StateClickButton::VIRTUAL_CLICK, kTwin, kPrinted},
                      ModeCase{StateClickButton::MANUAL_CLICK, kTwin, kTwin},
                      ModeCase{StateClickButton::VIRTUAL_AND_MANUAL_CLICK, kTwin, kBoth},
                      ModeCase{static_cast<StateClickButton>(7), kTwin, {}}),
    [](const auto& info) { return "mode" + std::to_string(int(info.param.stored)); });

TEST_F(VirtualButtonTest, ModeSwitchWhileVirtualModeIsOnTakesEffectOnlyAtTheNextTrueReport) {
    Build(StateClickButton::VIRTUAL_CLICK);
    VirtualModeClick();
    ASSERT_EQ(Probe(), kPrinted);
    // The tap changes stateClickButton at once but leaves the registered inputs alone. Those
    // follow at the next true report, or when the button is enabled, as the last lines show for
    // the manual mode.
    ASSERT_TRUE(virtualSwitch->Tap());
    EXPECT_EQ(vb->stateClickButton, StateClickButton::VIRTUAL_AND_MANUAL_CLICK);
    EXPECT_EQ(Probe(), kPrinted) << "only stored";
    VirtualModeClick(); // off
    VirtualModeClick(); // on
    EXPECT_EQ(Probe(), kBoth);
    ASSERT_TRUE(manualSwitch->Tap());
    EXPECT_EQ(Probe(), kBoth);
    vb->SetEnabled(false);
    vb->SetEnabled(true);
    EXPECT_EQ(Probe(), kTwin) << "enabling applies the stored MANUAL_CLICK";
}

// The loss releases the printed button without a report; the press after the page is found
// again is a new press, not a repeat of the one whose release never came.
TEST_F(VirtualButtonTest, APressHeldThroughALossCountsAgainOnceThePageIsFound) {
    Build(StateClickButton::VIRTUAL_CLICK);
    VirtualModeClick();
    rec->Clear();
    Press();
    Lost(*page);
    EXPECT_FALSE(ar->IsPressed());
    Found(*page);
    VirtualModeClick(); // the found report switched the virtual mode off
    Press();
    // Two presses in a row with no OffClick between them: the loss clears the pressed state
    // without raising the release events.
    EXPECT_EQ(Clicks(), (Lines{"OnClick", "click:B", "OnClick", "click:B"}));
    EXPECT_TRUE(vb->isPressed);
}

TEST_F(VirtualButtonTest, AReleaseWhileNotPressedIsIgnored) {
    Build(StateClickButton::VIRTUAL_CLICK);
    // The printed button is now down, but the virtual button never heard it and does not count as
    // pressed. When the release is heard later, there is no press for it to end.
    Press(); // on-screen only: not heard
    VirtualModeClick();
    rec->Clear();
    Release();
    EXPECT_TRUE(Clicks().empty());
}

TEST_F(VirtualButtonTest, HeldThroughAModeChangeTheNextPressIsIgnoredAndTheReleaseClears) {
    Build(StateClickButton::VIRTUAL_CLICK);
    VirtualModeClick();
    rec->Clear();
    Press();
    VirtualModeClick(); // off: on-screen only
    Release();          // not heard
    VirtualModeClick(); // on: printed again
    // The release fell in the time when the printed input was not registered, so isPressed is
    // still true. That makes the next press look like a repeat, and only a release that is heard
    // clears it.
    EXPECT_TRUE(vb->isPressed);
    Press();
    EXPECT_EQ(Clicks(), (Lines{"OnClick", "click:B"})) << "the second press is ignored";
    Release();
    EXPECT_FALSE(vb->isPressed);
    EXPECT_EQ(Clicks(), (Lines{"OnClick", "click:B", "OffClick", "off:B"}));
}

TEST_F(VirtualButtonTest, ATapWhileThePrintedButtonIsHeldReportsAgainWithoutOnClick) {
    Build(StateClickButton::VIRTUAL_AND_MANUAL_CLICK);
    VirtualModeClick();
    rec->Clear();
    Press();
    // The tap path does not look at isPressed and does not change it, so it reports even while the
    // printed button is down.
    Tap();
    EXPECT_EQ(Clicks(), (Lines{"OnClick", "click:B", "click:B"}));
    EXPECT_TRUE(vb->isPressed);
}

TEST_F(VirtualButtonTest, ApplyingAModeAgainNeverDoublesARegistration) {
    Build(StateClickButton::VIRTUAL_AND_MANUAL_CLICK);
    for (int i = 0; i < 3; ++i) {
        vb->SetEnabled(false);
        vb->SetEnabled(true);
    }
    // The counts are checked directly because Probe alone could miss a fault: a doubled press
    // handler would be masked by isPressed, which swallows the second call.
    EXPECT_EQ(ar->HandlerCount(), 2u);
    EXPECT_EQ(twin->onClick.ListenerCount(), 1u);
    EXPECT_EQ(Probe(), kBoth);
}

TEST_F(VirtualButtonTest, WithoutAnArButtonOnlyTheTwinWorks) {
    Build(StateClickButton::VIRTUAL_AND_MANUAL_CLICK, false);
    VirtualModeClick();
    rec->Clear();
    // Taps directly rather than through Probe, which would press a printed button that does not
    // exist here.
    Tap();
    EXPECT_EQ(Clicks(), kTwin);
    EXPECT_FALSE(vb->arVirtualButton);
}

TEST_F(VirtualButtonTest, ADisabledButtonStillAppliesTheSwitchReports) {
    Build(StateClickButton::VIRTUAL_CLICK);
    vb->SetEnabled(false);
    // Disabling leaves the twin's registration in place. The later switch to true still reaches
    // the disabled button, which moves from the twin to the printed input.
    EXPECT_EQ(twin->onClick.ListenerCount(), 1u);
    VirtualModeClick();
    EXPECT_EQ(twin->onClick.ListenerCount(), 0u);
    EXPECT_EQ(ar->HandlerCount(), 2u);
}

TEST_F(VirtualButtonTest, AButtonInactiveFromTheStartFollowsNothingUntilEnabled) {
    // The recorder and the first button already follow these events, so the test compares with a
    // baseline instead of fixed numbers.
    Build(StateClickButton::VIRTUAL_CLICK);
    size_t toggleFollowers = ToggleVirtual::OnValueChangedEvent.ListenerCount();
    size_t modeFollowers = SetStateClickButton::OnSetStateClickButtonEvent.ListenerCount();
    GameObject& later = world.CreateObject("Later", page);
    later.SetActive(false);
    later.AddComponent<ArVirtualButton>();
    later.AddComponent<VirtualButton>();
    world.Spawn(later);
    world.Step();
    EXPECT_EQ(ToggleVirtual::OnValueChangedEvent.ListenerCount(), toggleFollowers);
    EXPECT_EQ(SetStateClickButton::OnSetStateClickButtonEvent.ListenerCount(), modeFollowers);
    later.SetActive(true);
    world.Step();
    EXPECT_EQ(ToggleVirtual::OnValueChangedEvent.ListenerCount(), toggleFollowers + 1);
    EXPECT_EQ(SetStateClickButton::OnSetStateClickButtonEvent.ListenerCount(), modeFollowers + 1);
    // A second round of deactivating and activating must not add the callbacks again, or each
    // report would be handled twice.
    later.SetActive(false);
    later.SetActive(true);
    EXPECT_EQ(ToggleVirtual::OnValueChangedEvent.ListenerCount(), toggleFollowers + 1)
        << "added at the first enabling only";
}

TEST_F(VirtualButtonTest, DestructionLeavesNoRegistrationBehind) {
    Build(StateClickButton::VIRTUAL_AND_MANUAL_CLICK);
    VirtualModeClick();
    bObj->Destroy();
    world.Step();
    // The twin belongs to the UI object and outlives the button. A callback left on it would call
    // into a destroyed component at the next tap.
    EXPECT_EQ(twin->onClick.ListenerCount(), 0u);
    rec->Clear();
    Tap();
    EXPECT_TRUE(Clicks().empty());
}

} // namespace
} // namespace folio::test
