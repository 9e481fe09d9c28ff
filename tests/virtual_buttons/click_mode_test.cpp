/*
 * Builds the two controls that switch virtual buttons on and off, then compares the order of the
 * events they raise with an expected list. The recorder from the shared fixture collects lines
 * such as mode:2 or virtual:true, and taps, found reports and lost reports drive the controls.
 * Both fixtures leave construction to a Build call, so a test can choose what to build or clear
 * the recorder once setup has raised its own events.
 */
#include "vb_fixture.h"

namespace folio::test {
namespace {

using Lines = std::vector<std::string>;

struct ModeSwitchTest : VbTest {
    SetStateClickButton* switches = nullptr;
    Button* manual = nullptr;
    Button* virt = nullptr;

    // A switch that is not wanted is left out entirely, so both the control's reference and the
    // fixture's pointer stay null.
    void Build(bool withManual = true, bool withVirtual = true) {
        GameObject& ui = world.CreateObject("Modes");
        switches = ui.AddComponent<SetStateClickButton>();
        if (withManual) {
            manual = world.CreateObject("Manual", &ui).AddComponent<Button>();
            switches->StateManualButton = manual;
        }
        if (withVirtual) {
            virt = world.CreateObject("Virtual", &ui).AddComponent<Button>();
            switches->StateVirtualButton = virt;
        }
        // Writes into the same recorder as the class event, so one list shows the relative order
        // of the two.
        switches->OnClick.AddDataListener([this](StateClickButton m) {
            rec->lines.push_back("OnClick:" + std::to_string(int(m)));
        });
        world.Spawn(ui);
        world.Step();
    }
};

TEST_F(ModeSwitchTest, ManualSwitchRaisesOnlyTheClassEvent) {
    Build();
    EXPECT_EQ(switches->StateClickButton(), StateClickButton::MANUAL_CLICK);
    // The control starts in manual mode, so the virtual switch is tapped first to make the manual
    // tap a real change. The manual tap then adds mode:1 with no OnClick:1 before it.
    ASSERT_TRUE(virt->Tap());
    ASSERT_TRUE(manual->Tap());
    EXPECT_EQ(switches->StateClickButton(), StateClickButton::MANUAL_CLICK);
    EXPECT_EQ(rec->lines, (Lines{"OnClick:2", "mode:2", "mode:1"}));
}

TEST_F(ModeSwitchTest, VirtualSwitchRaisesOnClickFirstThenTheClassEvent) {
    Build();
    ASSERT_TRUE(virt->Tap());
    EXPECT_EQ(switches->stateClick, StateClickButton::VIRTUAL_AND_MANUAL_CLICK);
    EXPECT_EQ(rec->lines, (Lines{"OnClick:2", "mode:2"}));
}

TEST_F(ModeSwitchTest, MissingSwitchIsSkippedAndDestructionDetachesTheOthers) {
    Build(true, false);
    ASSERT_TRUE(manual->Tap());
    EXPECT_EQ(rec->lines, (Lines{"mode:1"}));
    switches->Destroy();
    world.Step();
    // The button outlives the control that listened to it, so a listener left behind would call
    // into a destroyed object on the next tap.
    EXPECT_EQ(manual->onClick.ListenerCount(), 0u);
}

// A button with on and off markers, and two pages whose activators differ in their flag, so tests
// can tell whether that flag matters.
struct ToggleVirtualTest : VbTest {
    ToggleVirtual* tv = nullptr;
    Button* button = nullptr;
    GameObject* on = nullptr;
    GameObject* off = nullptr;
    GameObject* p1 = nullptr;
    GameObject* p2 = nullptr;

    void Build() {
        GameObject& ui = world.CreateObject("VirtualMode");
        button = ui.AddComponent<Button>();
        tv = ui.AddComponent<ToggleVirtual>();
        tv->button = button;
        on = &world.CreateObject("On", &ui);
        off = &world.CreateObject("Off", &ui);
        tv->enableObj = on;
        tv->disableObj = off;
        p1 = &Page("P1");
        Activator(*p1, true);
        p2 = &Page("P2");
        Activator(*p2, false);
        world.Spawn(ui);
        world.Spawn(*p1);
        world.Spawn(*p2);
        world.Step();
    }
    // hidden, off or on
    std::string View() const {
        // Reads the state from the two markers alone. Having both active is no valid state, and
        // the text returned for it makes any comparison fail with a readable message.
        if (!on->ActiveSelf() && !off->ActiveSelf())
            return "hidden";
        if (off->ActiveSelf() && !on->ActiveSelf())
            return "off";
        if (on->ActiveSelf() && !off->ActiveSelf())
            return "on";
        return "both";
    }
    // The assertion sits in a helper, so on failure it leaves only this method and the test goes
    // on.
    void Click() { ASSERT_TRUE(button->Tap()); }
};

TEST_F(ToggleVirtualTest, FollowsItsStateTable) {
    Build();
    EXPECT_EQ(View(), "hidden");
    // Building alone raises one false, which is why the recorder is cleared before the rest is
    // followed.
    EXPECT_EQ(rec->Only("virtual:"), (Lines{"virtual:false"}));
    Click();
    EXPECT_EQ(View(), "hidden") << "a click while hidden has no effect";
    EXPECT_FALSE(tv->IsActive());

    rec->Clear();
    Found(*p2); // shown for every page with an activator, whatever its isActive
    EXPECT_EQ(View(), "off");
    Click();
    EXPECT_EQ(View(), "on");
    EXPECT_TRUE(tv->IsActive());
    Click();
    EXPECT_EQ(View(), "off");
    Click();
    Found(*p1); // another page found while on: back to off
    EXPECT_EQ(View(), "off");
    Click();
    EXPECT_EQ(View(), "on") << "one click after two found reports turns it on";
    // Losing one page hides the control even though another is still in view; it does not count
    // tracked pages.
    Lost(*p2); // P1 still tracked
    EXPECT_EQ(View(), "hidden");
    EXPECT_FALSE(tv->IsActive());
    Click();
    EXPECT_EQ(View(), "hidden");
    Found(*p2);
    EXPECT_EQ(View(), "off");
    // In order: found P2, on, off, on, found P1, on, lost P2, found P2. The clicks made while
    // hidden add nothing, and the last two are both false because a report raises the event even
    // when the value stays the same.
    EXPECT_EQ(rec->Only("virtual:"),
              (Lines{"virtual:false", "virtual:true", "virtual:false", "virtual:true",
                     "virtual:false", "virtual:true", "virtual:false", "virtual:false"}));
}

TEST_F(ToggleVirtualTest, RepeatedFoundReportsNeverAttachTheClickTwice) {
    Build();
    Found(*p1);
    Found(*p2);
    // A second listener would make one click switch on and straight off again, so both the count
    // and the single event are checked.
    EXPECT_EQ(button->onClick.ListenerCount(), 1u);
    rec->Clear();
    Click();
    EXPECT_EQ(rec->Only("virtual:"), (Lines{"virtual:true"}));
}

TEST_F(ToggleVirtualTest, WritingTheSameValueRaisesAgain) {
    Build();
    rec->Clear();
    // The setter does not compare with the old value, so listeners must expect repeats.
    tv->SetIsActive(false);
    tv->SetIsActive(false);
    EXPECT_EQ(rec->Only("virtual:"), (Lines{"virtual:false", "virtual:false"}));
}

TEST_F(ToggleVirtualTest, MissingObjectsAreSkippedAndDestructionDetaches) {
    Build();
    tv->enableObj = nullptr;
    Found(*p1);
    // This click turns the mode on: the off marker is hidden, and the missing on marker is skipped
    // without stopping the rest.
    Click();
    EXPECT_FALSE(off->ActiveSelf());
    EXPECT_FALSE(on->ActiveSelf()) << "left as the hidden state made it";
    tv->Destroy();
    world.Step();
    EXPECT_EQ(button->onClick.ListenerCount(), 0u);
}

} // namespace
} // namespace folio::test
