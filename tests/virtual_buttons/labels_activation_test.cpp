/*
 * Checks two followers of the page reports: labels, shown or hidden by the helper toggle, and the
 * activator that switches a page's printed buttons. Found and lost reports reach the labels
 * indirectly, by way of the helper, whose toggle goes off whenever a report is handled; the button
 * activator listens to the page's relay itself. Both need their objects complete before Spawn and
 * a step before their first-frame work can be checked.
 */
#include "vb_fixture.h"
#include "virtual_buttons/ar_virtual_button_activator.h"
#include "virtual_buttons/text_virtual_button.h"

namespace folio::test {
namespace {

struct LabelTest : VbTest {
    ToggleHelper* helper = nullptr;
    GameObject* page = nullptr;

    // canvasActive stands for the state saved in the scene, so it is applied before Spawn. The
    // text mixes non-ASCII letters with a line break, and both must arrive unchanged.
    TextVirtualButton* Label(const std::string& name, bool canvasActive = true) {
        GameObject& o = world.CreateObject(name);
        auto* label = o.AddComponent<TextVirtualButton>();
        label->nameText = "Кнопка\n" + name;
        GameObject& canvas = world.CreateObject("Canvas", &o);
        canvas.SetActive(canvasActive);
        label->objCanvas = &canvas;
        label->text = canvas.AddComponent<Text>();
        world.Spawn(o);
        return label;
    }
    // The helper must exist by the time the page's activator runs its first frame, since that
    // frame writes to the helper.
    void BuildHelperAndPage() {
        helper = Helper();
        page = &Page("Page");
        Activator(*page, true);
        world.Spawn(helper->Object());
        world.Spawn(*page);
        world.Step();
    }
    static bool Shown(TextVirtualButton* l) { return l->objCanvas->ActiveSelf(); }
};

// The canvas is created active, so finding it hidden after one step shows that the label takes
// over the toggle's state at its start. From then on each tap flips it.
TEST_F(LabelTest, SetsItsTextAndFollowsTheHelperToggle) {
    BuildHelperAndPage();
    auto* label = Label("B1");
    world.Step();
    EXPECT_EQ(label->text->text, "Кнопка\nB1");
    EXPECT_FALSE(Shown(label)) << "the toggle is off";
    Found(*page);
    ASSERT_TRUE(helper->toggle->Tap());
    EXPECT_TRUE(Shown(label));
    ASSERT_TRUE(helper->toggle->Tap());
    EXPECT_FALSE(Shown(label));
}

// A page report or an activator's first frame writes the helper's interactable state, and that
// write switches the toggle off. The label just follows the toggle, so it is hidden in all three
// cases here: P lost, another page starting, another page found.
TEST_F(LabelTest, AFoundReportWhileTheToggleIsOnHidesTheLabel) {
    BuildHelperAndPage();
    auto* label = Label("B1");
    world.Step();
    Found(*page);
    ASSERT_TRUE(helper->toggle->Tap());
    Lost(*page);
    ASSERT_FALSE(Shown(label));
    Found(*page);
    ASSERT_TRUE(helper->toggle->Tap());
    GameObject& other = Page("Other");
    Activator(other, true);
    world.Spawn(other);
    world.Step();
    EXPECT_FALSE(Shown(label)) << "the other activator's first frame switched the toggle off";
    // Switched on again so that the found report below has something to switch off.
    ASSERT_TRUE(helper->toggle->Tap());
    Found(other);
    EXPECT_FALSE(Shown(label));
}

// No toggle change follows the label's creation, so it has to read the current state by itself.
// Its canvas starts inactive to make the difference visible.
TEST_F(LabelTest, ALabelCreatedWhileTheToggleIsOnStartsVisible) {
    BuildHelperAndPage();
    Found(*page);
    ASSERT_TRUE(helper->toggle->Tap());
    auto* label = Label("Late", false);
    world.Step();
    EXPECT_TRUE(Shown(label));
}

// With no toggle to follow, neither state may be overwritten, but the text is still filled in.
TEST_F(LabelTest, WithoutAHelperTheCanvasKeepsItsSceneState) {
    auto* shown = Label("Shown", true);
    auto* hidden = Label("Hidden", false);
    world.Step();
    EXPECT_TRUE(Shown(shown));
    EXPECT_FALSE(Shown(hidden));
    EXPECT_EQ(hidden->text->text, "Кнопка\nHidden");
}

// The label has neither text nor canvas when the toggle changes. It must pass over both, and the
// empty log shows that it does so without a message.
TEST_F(LabelTest, MissingTextOrCanvasIsSkipped) {
    GameObject& o = world.CreateObject("Bare");
    o.AddComponent<TextVirtualButton>()->nameText = "x";
    world.Spawn(o);
    BuildHelperAndPage();
    Found(*page);
    ASSERT_TRUE(helper->toggle->Tap());
    EXPECT_TRUE(world.Log().Lines().empty());
}

// A page with the activator on a child "Buttons", next to two printed buttons with views.
struct ActivatorTest : VbTest {
    GameObject* page = nullptr;
    GameObject* b1 = nullptr;
    GameObject* b2 = nullptr;
    GameObject* spare = nullptr;
    ArVirtualButtonActivator* activator = nullptr;
    ViewVirtualButton* view = nullptr;
    std::shared_ptr<VirtualButtonSetting> setting = Setting({Color{1, 0, 0, 1}, Color{0, 1, 0, 1}});

    // The activator sits beside the buttons, not above them, and collects them through its parent.
    // The whole tree is built before Spawn because the list is gathered at creation; a button
    // added or activated later would not be in it.
    void Build(bool withRelay = true) {
        page = withRelay ? &Page("Page") : &world.CreateObject("Page");
        b1 = &world.CreateObject("B1", page);
        b1->AddComponent<ArVirtualButton>();
        auto* vb = b1->AddComponent<VirtualButton>();
        vb->stateClickButton = StateClickButton::VIRTUAL_CLICK;
        GameObject& lamp = world.CreateObject("Lamp", b1);
        auto* renderer = lamp.AddComponent<MeshRenderer>();
        view = lamp.AddComponent<ViewVirtualButton>();
        view->rendererMy = renderer;
        view->setting = setting;
        b2 = &world.CreateObject("B2", page);
        b2->AddComponent<ArVirtualButton>();
        spare = &world.CreateObject("Spare", page);
        // Inactive before Spawn, which keeps this button out of the activator's list.
        spare->SetActive(false);
        spare->AddComponent<ArVirtualButton>();
        GameObject& holder = world.CreateObject("Buttons", page);
        activator = holder.AddComponent<ArVirtualButtonActivator>();
        world.Spawn(*page);
        world.Step();
    }
};

TEST_F(ActivatorTest, ButtonsAreOnOnlyBetweenFoundAndLost) {
    Build();
    // B1 and B2 were built active, so being off here is the activator's doing.
    ASSERT_EQ(activator->arVirtualButtons.size(), 2u) << "the inactive one is not collected";
    EXPECT_FALSE(b1->ActiveSelf());
    EXPECT_FALSE(b2->ActiveSelf());
    Found(*page);
    EXPECT_TRUE(b1->ActiveSelf());
    EXPECT_TRUE(b2->ActiveSelf());
    EXPECT_FALSE(spare->ActiveSelf()) << "never switched";
    Lost(*page);
    EXPECT_FALSE(b1->ActiveSelf());
    // Switched on by hand after the list was made. The next lost report turns off the two listed
    // buttons and leaves this one on.
    spare->SetActive(true);
    Found(*page);
    Lost(*page);
    EXPECT_TRUE(spare->ActiveSelf()) << "the list is fixed at creation";
}

// The mode is read when a button is enabled, not when the field is written. VIRTUAL_CLICK gives
// two handlers; after the change to MANUAL_CLICK, the lost and found pair disables and enables the
// button, and the count drops to zero.
TEST_F(ActivatorTest, EachActivationAppliesTheStoredModeAndResetsTheViews) {
    Build();
    Found(*page);
    auto* ar = b1->GetComponent<ArVirtualButton>();
    EXPECT_EQ(ar->HandlerCount(), 2u);
    b1->GetComponent<VirtualButton>()->stateClickButton = StateClickButton::MANUAL_CLICK;
    view->On();
    Steps(20);
    // Makes sure the tint has really moved after 20 frames, or the reset checked below would prove
    // nothing.
    ASSERT_NE(view->rendererMy->material.GetColor(ViewVirtualButton::TINT_COLOR), view->startColor);
    Lost(*page);
    Found(*page);
    EXPECT_EQ(ar->HandlerCount(), 0u) << "MANUAL_CLICK applied at the enabling";
    EXPECT_EQ(view->rendererMy->material.GetColor(ViewVirtualButton::TINT_COLOR), view->startColor);
}

// The buttons are switched off at the start whether or not a relay exists; without one no found
// report can bring them back.
TEST_F(ActivatorTest, WithoutARelayTheButtonsStayOff) {
    Build(false);
    EXPECT_FALSE(activator->targetEventRelay);
    EXPECT_FALSE(b1->ActiveSelf());
    EXPECT_TRUE(world.Log().Lines().empty());
}

// The destroyed button keeps its place in the list as a dead reference, which the found report has
// to skip.
TEST_F(ActivatorTest, DestroyedButtonsAreSkippedAndDestructionRemovesTheListeners) {
    Build();
    b2->Destroy();
    world.Step();
    Found(*page);
    EXPECT_TRUE(b1->ActiveSelf());
    auto* relay = page->GetComponent<TargetEventRelay>();
    size_t before = relay->OnTargetFound.ListenerCount();
    activator->Destroy();
    world.Step();
    // The found event is compared with its earlier count because others may listen to it too; the
    // lost event must be left with no listener.
    EXPECT_EQ(relay->OnTargetFound.ListenerCount(), before - 1);
    EXPECT_EQ(relay->OnTargetLost.ListenerCount(), 0u);
}

// The search begins at the parent. A root object has none, so even the button on the activator's
// own object is left out and stays active.
TEST_F(ActivatorTest, WithoutAParentNothingIsCollected) {
    GameObject& lone = world.CreateObject("Lone");
    lone.AddComponent<ArVirtualButton>();
    auto* a = lone.AddComponent<ArVirtualButtonActivator>();
    world.Spawn(lone);
    EXPECT_TRUE(a->arVirtualButtons.empty());
    EXPECT_TRUE(lone.ActiveSelf());
}

} // namespace
} // namespace folio::test
