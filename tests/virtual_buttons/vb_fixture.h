// Shared builders for the virtual-button tests: pages, the helper toggle, buttons with twins and
// views, and a recorder of the subsystem's class events. Every test ends by tearing its world down
// and checking that no class event keeps a callback.
#pragma once

#include "platform/ar/ar_virtual_button.h"
#include "platform/ar/image_target.h"
#include "platform/engine/controls.h"
#include "platform/engine/media.h"
#include "platform/engine/renderers.h"
#include "platform/engine/world.h"
#include "virtual_buttons/audio_clip_virtual_button.h"
#include "virtual_buttons/helper_button_activator.h"
#include "virtual_buttons/set_state_click_button.h"
#include "virtual_buttons/toggle_helper.h"
#include "virtual_buttons/toggle_virtual.h"
#include "virtual_buttons/view_virtual_button.h"
#include "virtual_buttons/virtual_button.h"
#include "virtual_buttons/virtual_button_setting.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace folio::test {

// Follows every class event of the subsystem and writes one line per raise.
struct Recorder : Handleable {
    // Entries stand in the order the events were raised, such as "found:true" or "click:B". Tests
    // may push lines of their own here to see how instance events interleave with class events.
    std::vector<std::string> lines;

    // Class events outlive any single test, so each Add here needs its matching Remove in the
    // destructor. A listener added without one would make TearDown's count fail.
    Recorder() {
        HelperButtonActivator::OnTargetFoundEvent.Add(Listener<bool>::Of<&Recorder::Found>(this));
        HelperButtonActivator::OnTargetLostEvent.Add(Listener<>::Of<&Recorder::Lost>(this));
        ToggleHelper::OnValueChangedEvent.Add(Listener<bool>::Of<&Recorder::Helper>(this));
        ToggleVirtual::OnValueChangedEvent.Add(Listener<bool>::Of<&Recorder::Virtual>(this));
        SetStateClickButton::OnSetStateClickButtonEvent.Add(
            Listener<StateClickButton>::Of<&Recorder::Mode>(this));
        VirtualButton::OnClickVirtualButtonEvent.Add(
            Listener<VirtualButton*>::Of<&Recorder::Click>(this));
        VirtualButton::OffClickVirtualButtonEvent.Add(
            Listener<VirtualButton*>::Of<&Recorder::Release>(this));
    }
    // Rebuilds each listener from the same method and object as the constructor did; that pair is
    // what identifies the registration to remove.
    ~Recorder() override {
        HelperButtonActivator::OnTargetFoundEvent.Remove(
            Listener<bool>::Of<&Recorder::Found>(this));
        HelperButtonActivator::OnTargetLostEvent.Remove(Listener<>::Of<&Recorder::Lost>(this));
        ToggleHelper::OnValueChangedEvent.Remove(Listener<bool>::Of<&Recorder::Helper>(this));
        ToggleVirtual::OnValueChangedEvent.Remove(Listener<bool>::Of<&Recorder::Virtual>(this));
        SetStateClickButton::OnSetStateClickButtonEvent.Remove(
            Listener<StateClickButton>::Of<&Recorder::Mode>(this));
        VirtualButton::OnClickVirtualButtonEvent.Remove(
            Listener<VirtualButton*>::Of<&Recorder::Click>(this));
        VirtualButton::OffClickVirtualButtonEvent.Remove(
            Listener<VirtualButton*>::Of<&Recorder::Release>(this));
    }

    // Lines that start with `prefix`, in order.
    std::vector<std::string> Only(const std::string& prefix) const {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match only at the very start, so a prefix found
        // later in a line does not count.
        for (auto& l : lines)
            if (l.rfind(prefix, 0) == 0)
                out.push_back(l);
        return out;
    }
    void Clear() { lines.clear(); }

    void Found(bool isActive) { lines.push_back(std::string("found:") + B(isActive)); }
    void Lost() { lines.push_back("lost"); }
    void Helper(bool on) { lines.push_back(std::string("helper:") + B(on)); }
    void Virtual(bool on) { lines.push_back(std::string("virtual:") + B(on)); }
    // The mode is written as its number, so a value without a named enumerator can be recorded
    // too.
    void Mode(StateClickButton m) { lines.push_back("mode:" + std::to_string(int(m))); }
    // The button is read while the event is being raised, and only its object's name is kept, so
    // the line stays valid after the button is destroyed.
    void Click(VirtualButton* b) { lines.push_back("click:" + b->Object().Name()); }
    void Release(VirtualButton* b) { lines.push_back("off:" + b->Object().Name()); }

private:
    static const char* B(bool v) { return v ? "true" : "false"; }
};

class VbTest : public ::testing::Test {
protected:
    // The reference below binds to this pointer's target, so worldPtr must stay declared first:
    // members are initialised in declaration order. After TearDown has reset the pointer, `world`
    // must not be used.
    std::unique_ptr<World> worldPtr = std::make_unique<World>();
    World& world = *worldPtr;
    std::unique_ptr<Recorder> rec = std::make_unique<Recorder>();

    // The world goes first, so its components can take their callbacks back while the recorder
    // still listens; then the recorder removes its own. Only after both should every class event
    // count zero, and a leftover is reported with the event's name.
    void TearDown() override {
        worldPtr.reset();
        rec.reset();
        for (const ClassEventBase* e : ClassEventBase::All())
            EXPECT_EQ(e->ListenerCount(), 0u) << e->Name() << " keeps a callback";
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            world.Step();
    }
    // Steps until the world's time reaches `t` (within the engine's tolerance).
    void StepTo(double t) {
        // Time adds up in fractions such as 1/60 that have no exact binary form. Without the small
        // margin, a sum just short of `t` would cost one extra frame.
        while (world.Time() < t - 1e-9)
            world.Step();
    }

    // A page target with its relay, held until spawned.
    GameObject& Page(const std::string& name, GameObject* parent = nullptr) {
        // The page is returned unspawned so that a test can add children and further components
        // and fill in their fields before any of them starts.
        GameObject& page = world.CreateObject(name, parent);
        page.AddComponent<ImageTarget>()->targetName = name;
        page.AddComponent<TargetEventRelay>();
        return page;
    }
    // Call this before the page is spawned, so that isActive is set by the time the component
    // starts.
    HelperButtonActivator* Activator(GameObject& page, bool isActive) {
        auto* a = page.AddComponent<HelperButtonActivator>();
        a->isActive = isActive;
        return a;
    }
    // Stands in for the camera's tracking: changing the target's state is what sets off the found
    // and lost reports. The page must carry an ImageTarget, because the result of the lookup is
    // used unchecked.
    static void Found(GameObject& page) { page.GetComponent<ImageTarget>()->SetTracked(true); }
    static void Lost(GameObject& page) { page.GetComponent<ImageTarget>()->SetTracked(false); }

    // The helper toggle on a screen object, held until spawned.
    ToggleHelper* Helper(GameObject* parent = nullptr) {
        GameObject& ui = world.CreateObject("HelperToggle", parent);
        auto* toggle = ui.AddComponent<Toggle>();
        auto* helper = ui.AddComponent<ToggleHelper>();
        // The helper works on the toggle it is given here, so the link is made before the object
        // is spawned.
        helper->toggle = toggle;
        return helper;
    }

    // Each call makes a separate setting with its own place in the colour cycle. Views continue
    // one another's cycle only when they are given the same pointer.
    static std::shared_ptr<VirtualButtonSetting> Setting(std::vector<Color> colors = {}) {
        auto s = std::make_shared<VirtualButtonSetting>();
        s->name = "settings/vb.json";
        s->colors = std::move(colors);
        return s;
    }
    // The clip has a name and a length but is given no sound data, which is enough for tests that
    // depend on timing.
    static std::shared_ptr<AudioClip> Clip(const std::string& name, double length) {
        auto c = std::make_shared<AudioClip>();
        c->name = name;
        c->length = length;
        return c;
    }
};

} // namespace folio::test
