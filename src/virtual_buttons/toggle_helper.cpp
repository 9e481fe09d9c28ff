/*
 * Keeps the helper toggle locked until a page is found and passes its changes on class-wide. Found
 * and lost reports from HelperButtonActivator both end in SetInteractable, while changes of the
 * toggle itself arrive through OnValueChanged. Both paths raise OnValueChangedEvent, which
 * TextVirtualButton follows.
 */
#include "virtual_buttons/toggle_helper.h"

#include "virtual_buttons/helper_button_activator.h"

namespace folio {

bool ToggleHelper::Interactable() const {
    folio::Toggle* t = toggle.Get();
    return t && t->interactable;
}

void ToggleHelper::SetInteractable(bool value) {
    if (folio::Toggle* t = toggle.Get()) {
        t->interactable = value;
        t->SetIsOn(false);
    }
    // Raised even when there is no toggle or it was off already, so listeners are told false at
    // every call. A toggle that was on can also report through OnValueChanged, so listeners must
    // accept false twice in a row.
    OnValueChangedEvent.Raise(false);
}

void ToggleHelper::OnCreate() {
    // Set before the first report goes out, so a listener reacting to it can already find this
    // helper.
    Instance = this;
    // Our own listener is not attached yet, so this switch-off is not rebroadcast.
    if (folio::Toggle* t = toggle.Get())
        t->SetIsOn(false);
    SetInteractable(false);
    if (folio::Toggle* t = toggle.Get()) {
        t->onValueChanged.AddListener(Listener<bool>::Of<&ToggleHelper::OnValueChanged>(this));
        OnValueChanged(t->IsOn());
    } else {
        OnValueChanged(false);
    }
    HelperButtonActivator::OnTargetFoundEvent.Add(
        Listener<bool>::Of<&ToggleHelper::OnTargetFound>(this));
    HelperButtonActivator::OnTargetLostEvent.Add(Listener<>::Of<&ToggleHelper::OnTargetLost>(this));
}

void ToggleHelper::OnDestroy() {
    if (folio::Toggle* t = toggle.Get())
        t->onValueChanged.RemoveListener(Listener<bool>::Of<&ToggleHelper::OnValueChanged>(this));
    HelperButtonActivator::OnTargetFoundEvent.Remove(
        Listener<bool>::Of<&ToggleHelper::OnTargetFound>(this));
    HelperButtonActivator::OnTargetLostEvent.Remove(
        Listener<>::Of<&ToggleHelper::OnTargetLost>(this));
    // A newer helper may have taken the place. If A is created, then B, destroying A leaves
    // Instance on B.
    if (Instance.Get() == this)
        Instance = nullptr;
}

void ToggleHelper::OnValueChanged(bool isActive) {
    OnValueChangedEvent.Raise(isActive);
}

// A found page that reports false has the same result as a lost one: the toggle is off and locked.
void ToggleHelper::OnTargetFound(bool isActive) {
    SetInteractable(isActive);
}

void ToggleHelper::OnTargetLost() {
    SetInteractable(false);
}

void ToggleHelper::Register(TypeBuilder<ToggleHelper>& t) {
    t.Field("toggle", &ToggleHelper::toggle);
    t.Property("Instance", [](const ToggleHelper&) { return Instance; });
    t.Property("OnValueChangedEvent", [](const ToggleHelper&) {
        return static_cast<int>(OnValueChangedEvent.RaiseCount());
    });
    t.Property("Toggle", [](const ToggleHelper& h) { return h.Toggle(); });
    t.Property(
        "Interactable", [](const ToggleHelper& h) { return h.Interactable(); },
        [](ToggleHelper& h, bool v) { h.SetInteractable(v); });
}

} // namespace folio
