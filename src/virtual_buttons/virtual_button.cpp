/*
 * Merges a printed button and an on-screen button into one class-wide press event, which
 * VirtualButtonEventManager consumes. SetStateClick applies a mode by attaching the handlers of
 * the inputs it accepts. ToggleVirtual's reports choose between the stored mode and MANUAL_CLICK,
 * while SetStateClickButton's reports change only the stored one. isPressed pairs printed presses
 * with their releases; on-screen clicks bypass it.
 */
#include "virtual_buttons/virtual_button.h"

#include "virtual_buttons/set_state_click_button.h"
#include "virtual_buttons/toggle_virtual.h"

namespace folio {
namespace {

using ArHandler = ArVirtualButton::Handler;

} // namespace

// Detaches both inputs whatever mode was applied, so no one has to remember which it was. It also
// runs before anything has been attached.
void VirtualButton::Unsubscriber() {
    if (Button* b = manualButton.Get())
        b->onClick.RemoveListener(Listener<>::Of<&VirtualButton::OnManualClickButton>(this));
    if (ArVirtualButton* ar = arVirtualButton.Get()) {
        ar->RemovePressedHandler(ArHandler::Of<&VirtualButton::OnClickVirtualButton>(this));
        ar->RemoveReleasedHandler(ArHandler::Of<&VirtualButton::OffClickVirtualButton>(this));
    }
}

void VirtualButton::SubscribeVirtual() {
    if (ArVirtualButton* ar = arVirtualButton.Get()) {
        ar->AddPressedHandler(ArHandler::Of<&VirtualButton::OnClickVirtualButton>(this));
        ar->AddReleasedHandler(ArHandler::Of<&VirtualButton::OffClickVirtualButton>(this));
    }
}

void VirtualButton::SubscribeManual() {
    if (Button* b = manualButton.Get())
        b->onClick.AddListener(Listener<>::Of<&VirtualButton::OnManualClickButton>(this));
}

void VirtualButton::SetStateClick(StateClickButton stateClick) {
    // Cleared first, so applying a mode again never doubles a registration.
    Unsubscriber();
    switch (stateClick) {
    case StateClickButton::VIRTUAL_CLICK:
        SubscribeVirtual();
        break;
    case StateClickButton::MANUAL_CLICK:
        SubscribeManual();
        break;
    case StateClickButton::VIRTUAL_AND_MANUAL_CLICK:
        SubscribeManual();
        SubscribeVirtual();
        break;
    // A stored number outside the enum leaves the button with no input at all.
    default:
        break;
    }
}

void VirtualButton::OnEnable() {
    // Must come before SetStateClick, which attaches the printed handlers to this reference.
    arVirtualButton = GetComponent<ArVirtualButton>();
    // Applies the stored mode without asking the switch, whose next report may replace it.
    SetStateClick(stateClickButton);
    if (followsToggleVirtual)
        return;
    // Stays attached while disabled: a disabled button still applies the switch's reports.
    followsToggleVirtual = true;
    ToggleVirtual::OnValueChangedEvent.Add(
        Listener<bool>::Of<&VirtualButton::OnValueChangedToggleVirtual>(this));
}

void VirtualButton::OnFirstFrame() {
    // Attached from the first frame until destruction, so modes broadcast earlier do not reach
    // this button.
    SetStateClickButton::OnSetStateClickButtonEvent.Add(
        Listener<StateClickButton>::Of<&VirtualButton::OnSetStateClickButton>(this));
}

void VirtualButton::OnDestroy() {
    Unsubscriber();
    SetStateClickButton::OnSetStateClickButtonEvent.Remove(
        Listener<StateClickButton>::Of<&VirtualButton::OnSetStateClickButton>(this));
    ToggleVirtual::OnValueChangedEvent.Remove(
        Listener<bool>::Of<&VirtualButton::OnValueChangedToggleVirtual>(this));
}

void VirtualButton::OnValueChangedToggleVirtual(bool isActive) {
    // With 2 stored, false applies 1 and leaves the 2 in place; the next true applies 2 again.
    SetStateClick(isActive ? stateClickButton : StateClickButton::MANUAL_CLICK);
}

void VirtualButton::OnSetStateClickButton(StateClickButton stateClick) {
    // Only stored: it takes effect at the next enabling or true report of the switch.
    stateClickButton = stateClick;
}

// A press whose release was swallowed by a lost page is not waiting for anything any more.
void VirtualButton::OnClickVirtualButton(Ref<ArVirtualButton> pressed) {
    ArVirtualButton* ar = pressed.Get();
    // Say the count was 3 at the last accepted press. If it is 4 now, that press has ended without
    // a release report and the new one is accepted, though isPressed is still true. If it is still
    // 3, the new press is a repeat and is dropped.
    bool releasedSilently = ar && ar->SilentReleases() != silentReleasesAtPress;
    if (isPressed && !releasedSilently)
        return;
    if (ar)
        silentReleasesAtPress = ar->SilentReleases();
    OnClick.Raise();
    OnClickVirtualButtonEvent.Raise(this);
    // Set after the listeners have run, so during both events they read the value from before this
    // press.
    isPressed = true;
}

void VirtualButton::OffClickVirtualButton(Ref<ArVirtualButton>) {
    // A release with no accepted press before it is not reported.
    if (!isPressed)
        return;
    OffClick.Raise();
    OffClickVirtualButtonEvent.Raise(this);
    isPressed = false;
}

// Raises neither OnClick nor a release and leaves isPressed alone, so each click is reported; the
// manager filters repeats.
void VirtualButton::OnManualClickButton() {
    OnClickVirtualButtonEvent.Raise(this);
}

void VirtualButton::Register(TypeBuilder<VirtualButton>& t) {
    t.Field("stateClickButton", &VirtualButton::stateClickButton);
    t.Field("manualButton", &VirtualButton::manualButton);
    t.Field("OnClick", &VirtualButton::OnClick);
    t.Field("OffClick", &VirtualButton::OffClick);
    t.Field("arVirtualButton", &VirtualButton::arVirtualButton, false);
    t.Field("isPressed", &VirtualButton::isPressed, false);
    t.Property("OnClickVirtualButtonEvent", [](const VirtualButton&) {
        return static_cast<int>(OnClickVirtualButtonEvent.RaiseCount());
    });
    t.Property("OffClickVirtualButtonEvent", [](const VirtualButton&) {
        return static_cast<int>(OffClickVirtualButtonEvent.RaiseCount());
    });
}

} // namespace folio
