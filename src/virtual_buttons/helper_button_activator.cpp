/*
 * Applies its isActive flag to the shared ToggleHelper at the first frame, then passes its relay's
 * found and lost reports on as events. The events are static, so listeners hear from every
 * activator and not from one chosen page.
 */
#include "virtual_buttons/helper_button_activator.h"

#include "platform/engine/game_object.h"
#include "virtual_buttons/toggle_helper.h"

namespace folio {

void HelperButtonActivator::OnFirstFrame() {
    // Runs whether or not the page is in view: the last activator to start decides the toggle.
    if (ToggleHelper* helper = ToggleHelper::Instance.Get())
        helper->SetInteractable(isActive);
    targetEventRelay = Object().GetComponentInParent<TargetEventRelay>();
    TargetEventRelay* relay = targetEventRelay.Get();
    // Without a relay above it, this component still sets the toggle but never raises an event.
    if (!relay)
        return;
    relay->OnTargetFound.AddListener(Listener<>::Of<&HelperButtonActivator::OnTargetFound>(this));
    relay->OnTargetLost.AddListener(Listener<>::Of<&HelperButtonActivator::OnTargetLost>(this));
}

void HelperButtonActivator::OnDestroy() {
    TargetEventRelay* relay = targetEventRelay.Get();
    if (!relay)
        return;
    // Uses the same method and object pairs as OnFirstFrame, so exactly those subscriptions are
    // taken back.
    relay->OnTargetFound.RemoveListener(
        Listener<>::Of<&HelperButtonActivator::OnTargetFound>(this));
    relay->OnTargetLost.RemoveListener(Listener<>::Of<&HelperButtonActivator::OnTargetLost>(this));
}

void HelperButtonActivator::OnTargetFound() {
    // Sends the flag as it stands at this moment, so a later change to isActive shows in the next
    // report.
    OnTargetFoundEvent.Raise(isActive);
}

void HelperButtonActivator::OnTargetLost() {
    OnTargetLostEvent.Raise();
}

void HelperButtonActivator::Register(TypeBuilder<HelperButtonActivator>& t) {
    t.Field("isActive", &HelperButtonActivator::isActive);
    t.Field("targetEventRelay", &HelperButtonActivator::targetEventRelay, false);
    // The count belongs to the static event, so each instance reads the same number.
    t.Property("OnTargetFoundEvent", [](const HelperButtonActivator&) {
        return static_cast<int>(OnTargetFoundEvent.RaiseCount());
    });
    t.Property("OnTargetLostEvent", [](const HelperButtonActivator&) {
        return static_cast<int>(OnTargetLostEvent.RaiseCount());
    });
}

} // namespace folio
