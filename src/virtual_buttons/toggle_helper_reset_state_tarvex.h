// Switches the helper toggle off when its target is lost, leaving it interactable.
#pragma once

#include "platform/ar/image_target.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"
#include "platform/engine/type_registry.h"

namespace folio {

class ToggleHelperResetStateTarvex : public Component {
public:
    Ref<TargetEventRelay> targetEventRelay;

    static void Register(TypeBuilder<ToggleHelperResetStateTarvex>& t);

protected:
    void OnFirstFrame() override;
    void OnDestroy() override;

private:
    void OnTargetLost();
};

} // namespace folio
