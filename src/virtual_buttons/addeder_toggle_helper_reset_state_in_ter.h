// Gathers the relays present in its scene at its first frame; acts on none of them.
#pragma once

#include "platform/ar/image_target.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"
#include "platform/engine/type_registry.h"

#include <vector>

namespace folio {

class AddederToggleHelperResetStateInTER : public Component {
public:
    std::vector<Ref<TargetEventRelay>> targetEventRelays;

    static void Register(TypeBuilder<AddederToggleHelperResetStateInTER>& t);

protected:
    void OnFirstFrame() override;
};

} // namespace folio
