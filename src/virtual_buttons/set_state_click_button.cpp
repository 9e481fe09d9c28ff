/*
 * Turns clicks on two on-screen buttons into a click mode and broadcasts it class-wide.
 * VirtualButton listens to that broadcast and stores the mode as its own. The click listeners live
 * from creation to destruction, and each removal builds the same method and object pair as the
 * matching registration.
 */
#include "virtual_buttons/set_state_click_button.h"

namespace folio {

void SetStateClickButton::OnCreate() {
    if (Button* b = StateManualButton.Get())
        b->onClick.AddListener(
            Listener<>::Of<&SetStateClickButton::OnClickStateManualButton>(this));
    if (Button* b = StateVirtualButton.Get())
        b->onClick.AddListener(
            Listener<>::Of<&SetStateClickButton::OnClickStateVirtualButton>(this));
}

void SetStateClickButton::OnDestroy() {
    if (Button* b = StateManualButton.Get())
        b->onClick.RemoveListener(
            Listener<>::Of<&SetStateClickButton::OnClickStateManualButton>(this));
    if (Button* b = StateVirtualButton.Get())
        b->onClick.RemoveListener(
            Listener<>::Of<&SetStateClickButton::OnClickStateVirtualButton>(this));
}

void SetStateClickButton::OnClickStateManualButton() {
    stateClick = folio::StateClickButton::MANUAL_CLICK;
    OnSetStateClickButtonEvent.Raise(folio::StateClickButton::MANUAL_CLICK);
}

void SetStateClickButton::OnClickStateVirtualButton() {
    // Stored before either event is raised, so a listener that reads stateClick already sees the
    // new mode.
    stateClick = folio::StateClickButton::VIRTUAL_AND_MANUAL_CLICK;
    OnClick.Raise(folio::StateClickButton::VIRTUAL_AND_MANUAL_CLICK);
    // Sends the field and not the constant: if an OnClick listener has just set stateClick to
    // MANUAL_CLICK, that value is broadcast.
    OnSetStateClickButtonEvent.Raise(stateClick);
}

void SetStateClickButton::Register(TypeBuilder<SetStateClickButton>& t) {
    t.Field("StateManualButton", &SetStateClickButton::StateManualButton);
    t.Field("StateVirtualButton", &SetStateClickButton::StateVirtualButton);
    t.Field("stateClick", &SetStateClickButton::stateClick, false);
    t.Field("OnClick", &SetStateClickButton::OnClick);
    // The event is static and no member of one object, so the registry shows its raise count
    // instead.
    t.Property("OnSetStateClickButtonEvent", [](const SetStateClickButton&) {
        return static_cast<int>(OnSetStateClickButtonEvent.RaiseCount());
    });
    t.Property("StateClickButton",
               [](const SetStateClickButton& s) { return s.StateClickButton(); });
}

} // namespace folio
