/*
 * Waits for the target relay above it to report a loss, then switches off the scene's helper
 * toggle. The helper is looked up at that moment through ToggleHelper::Instance, so one created
 * after this component is reached too.
 */
#include "virtual_buttons/toggle_helper_reset_state_tarvex.h"

#include "platform/engine/game_object.h"
#include "virtual_buttons/toggle_helper.h"

namespace folio {

void ToggleHelperResetStateTarvex::OnFirstFrame() {
    // Looked up once and kept, so that OnDestroy detaches from the same relay. Without a relay the
    // component does nothing.
    targetEventRelay = Object().GetComponentInParent<TargetEventRelay>();
    if (TargetEventRelay* relay = targetEventRelay.Get())
        relay->OnTargetLost.AddListener(
            Listener<>::Of<&ToggleHelperResetStateTarvex::OnTargetLost>(this));
}

void ToggleHelperResetStateTarvex::OnDestroy() {
    if (TargetEventRelay* relay = targetEventRelay.Get())
        relay->OnTargetLost.RemoveListener(
            Listener<>::Of<&ToggleHelperResetStateTarvex::OnTargetLost>(this));
}

void ToggleHelperResetStateTarvex::OnTargetLost() {
    ToggleHelper* helper = ToggleHelper::Instance.Get();
    if (!helper)
        return;
    // Writes to the toggle directly, so listeners of ToggleHelper hear of it only through the
    // toggle's own onValueChanged.
    if (Toggle* toggle = helper->toggle.Get())
        toggle->SetIsOn(false);
}

void ToggleHelperResetStateTarvex::Register(TypeBuilder<ToggleHelperResetStateTarvex>& t) {
    t.Field("targetEventRelay", &ToggleHelperResetStateTarvex::targetEventRelay, false);
}

} // namespace folio
