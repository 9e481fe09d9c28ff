/*
 * Collects the relays under the active roots of its own scene once, on the first frame, and keeps
 * them as Refs.
 */
#include "virtual_buttons/addeder_toggle_helper_reset_state_in_ter.h"

#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"

namespace folio {

void AddederToggleHelperResetStateInTER::OnFirstFrame() {
    // Cleared before the scene check, so an object without a scene ends with an empty list.
    targetEventRelays.clear();
    Scene* scene = Object().GetScene();
    if (!scene)
        return;
    std::vector<TargetEventRelay*> found;
    for (auto& root : scene->Roots())
        if (root->ActiveInHierarchy())
            root->GetComponentsInChildren(found);
    targetEventRelays.assign(found.begin(), found.end());
}

void AddederToggleHelperResetStateInTER::Register(
    TypeBuilder<AddederToggleHelperResetStateInTER>& t) {
    t.Field("targetEventRelays", &AddederToggleHelperResetStateInTER::targetEventRelays, false);
}

} // namespace folio
