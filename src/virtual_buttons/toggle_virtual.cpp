/*
 * Holds the virtual-mode flag, shows it through a pair of objects and broadcasts every write to
 * the virtual buttons. Found and lost pages both reset the flag; ViewActive then decides whether
 * the control can be seen and clicked. SetIsActive has to run before ViewActive(false), because it
 * makes one of the two objects visible again.
 */
#include "virtual_buttons/toggle_virtual.h"

#include "virtual_buttons/helper_button_activator.h"

namespace folio {

void ToggleVirtual::SetIsActive(bool value) {
    isActive = value;
    View(isActive);
    OnValueChangedEvent.Raise(isActive);
}

// Shows one object of the pair and hides the other: true gives enableObj on and disableObj off.
void ToggleVirtual::View(bool active) {
    if (GameObject* o = enableObj.Get())
        o->SetActive(active);
    if (GameObject* o = disableObj.Get())
        o->SetActive(!active);
}

void ToggleVirtual::ViewActive(bool isViewActive) {
    Button* b = button.Get();
    auto click = Listener<>::Of<&ToggleVirtual::OnClickButton>(this);
    if (isViewActive) {
        // OnCreate has already attached this listener, and two found reports can come in a row. A
        // second registration would flip the flag twice per click and leave it where it was.
        if (b && !b->onClick.HasListener(click))
            b->onClick.AddListener(click);
        View(isActive);
        return;
    }
    if (b)
        b->onClick.RemoveListener(click);
    // Hides both objects, a state View cannot produce. The flag itself is left alone.
    if (GameObject* o = enableObj.Get())
        o->SetActive(false);
    if (GameObject* o = disableObj.Get())
        o->SetActive(false);
}

void ToggleVirtual::OnCreate() {
    if (Button* b = button.Get())
        b->onClick.AddListener(Listener<>::Of<&ToggleVirtual::OnClickButton>(this));
    HelperButtonActivator::OnTargetFoundEvent.Add(
        Listener<bool>::Of<&ToggleVirtual::OnTargetFound>(this));
    HelperButtonActivator::OnTargetLostEvent.Add(
        Listener<>::Of<&ToggleVirtual::OnTargetLost>(this));
}

void ToggleVirtual::OnFirstFrame() {
    // The write also raises false, which moves virtual buttons that are already listening to
    // MANUAL_CLICK.
    SetIsActive(false);
    ViewActive(false);
}

void ToggleVirtual::OnDestroy() {
    if (Button* b = button.Get())
        b->onClick.RemoveListener(Listener<>::Of<&ToggleVirtual::OnClickButton>(this));
    HelperButtonActivator::OnTargetFoundEvent.Remove(
        Listener<bool>::Of<&ToggleVirtual::OnTargetFound>(this));
    HelperButtonActivator::OnTargetLostEvent.Remove(
        Listener<>::Of<&ToggleVirtual::OnTargetLost>(this));
}

void ToggleVirtual::OnClickButton() {
    SetIsActive(!isActive);
}

// Ignores the flag the event carries, so the control appears for a found page that reports false
// as well.
void ToggleVirtual::OnTargetFound(bool) {
    SetIsActive(false);
    ViewActive(true);
}

void ToggleVirtual::OnTargetLost() {
    SetIsActive(false);
    ViewActive(false);
}

void ToggleVirtual::Register(TypeBuilder<ToggleVirtual>& t) {
    t.Field("enableObj", &ToggleVirtual::enableObj);
    t.Field("disableObj", &ToggleVirtual::disableObj);
    t.Field("button", &ToggleVirtual::button);
    t.Field("isActive", &ToggleVirtual::isActive, false);
    t.Property("OnValueChangedEvent", [](const ToggleVirtual&) {
        return static_cast<int>(OnValueChangedEvent.RaiseCount());
    });
    // Writes through the registry go by SetIsActive, so the objects and the listeners follow them.
    t.Property(
        "IsActive", [](const ToggleVirtual& v) { return v.IsActive(); },
        [](ToggleVirtual& v, bool value) { v.SetIsActive(value); });
}

} // namespace folio
