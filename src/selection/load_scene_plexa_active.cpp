/*
 * Starts a built-in scene load from OnEnable, with no click or delay in between, and keeps the
 * operation in asyncOperation, replacing that of an earlier enable.
 */
#include "selection/load_scene_plexa_active.h"

#include "selection/built_in_load.h"
#include "selection/handle_fields.h"

namespace folio {

void LoadScenePlexaActive::OnEnable() {
    asyncOperation = StartBuiltInLoad(GetWorld(), NameLoadScene);
}

void LoadScenePlexaActive::Register(TypeBuilder<LoadScenePlexaActive>& t) {
    t.Field("NameLoadScene", &LoadScenePlexaActive::NameLoadScene);
    t.Field("asyncOperation", &LoadScenePlexaActive::asyncOperation, false);
}

} // namespace folio
