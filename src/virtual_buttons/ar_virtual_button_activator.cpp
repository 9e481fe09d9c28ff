/*
 * Switches the virtual buttons found under its parent on and off as the target is found and lost.
 * OnCreate gathers the buttons and turns them off, OnFirstFrame subscribes to the relay, and from
 * then on both reports go through ActiveVB.
 */
#include "virtual_buttons/ar_virtual_button_activator.h"

#include "platform/engine/game_object.h"

namespace folio {

void ArVirtualButtonActivator::OnCreate() {
    arVirtualButtons.clear();
    // The list is fixed here: a button inactive at this moment is never switched.
    if (GameObject* parent = Object().Parent()) {
        std::vector<ArVirtualButton*> found;
        parent->GetComponentsInChildren(found);
        arVirtualButtons.assign(found.begin(), found.end());
    }
    // Has to follow the gathering, since ActiveVB reaches only the buttons in the list.
    ActiveVB(false);
}

void ArVirtualButtonActivator::OnFirstFrame() {
    targetEventRelay = Object().GetComponentInParent<TargetEventRelay>();
    TargetEventRelay* relay = targetEventRelay.Get();
    if (!relay)
        return;
    relay->OnTargetFound.AddListener(
        Listener<>::Of<&ArVirtualButtonActivator::OnTargetFound>(this));
    relay->OnTargetLost.AddListener(Listener<>::Of<&ArVirtualButtonActivator::OnTargetLost>(this));
}

void ArVirtualButtonActivator::OnDestroy() {
    // The Ref is resolved again here; it is null if no relay was found, and then there is nothing
    // to unsubscribe.
    TargetEventRelay* relay = targetEventRelay.Get();
    if (!relay)
        return;
    // Removal builds the listener from the same method and object as the subscription, so that the
    // two match.
    relay->OnTargetFound.RemoveListener(
        Listener<>::Of<&ArVirtualButtonActivator::OnTargetFound>(this));
    relay->OnTargetLost.RemoveListener(
        Listener<>::Of<&ArVirtualButtonActivator::OnTargetLost>(this));
}

void ArVirtualButtonActivator::ActiveVB(bool isActive) {
    // Each Ref is resolved at the time of use, and those that give null are skipped.
    for (const Ref<ArVirtualButton>& ref : arVirtualButtons)
        if (ArVirtualButton* button = ref.Get())
            button->Object().SetActive(isActive);
}

void ArVirtualButtonActivator::OnTargetFound() {
    ActiveVB(true);
}

void ArVirtualButtonActivator::OnTargetLost() {
    ActiveVB(false);
}

void ArVirtualButtonActivator::Register(TypeBuilder<ArVirtualButtonActivator>& t) {
    t.Field("arVirtualButtons", &ArVirtualButtonActivator::arVirtualButtons, false);
    t.Field("targetEventRelay", &ArVirtualButtonActivator::targetEventRelay, false);
}

} // namespace folio
