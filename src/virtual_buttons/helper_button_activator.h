// Rebroadcasts a page's found and lost reports class-wide, so screen controls follow the page seen.
#pragma once

#include "platform/ar/image_target.h"
#include "platform/engine/component.h"
#include "platform/engine/events.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"
#include "platform/engine/type_registry.h"

namespace folio {

class HelperButtonActivator : public Component {
public:
    bool isActive = true;
    Ref<TargetEventRelay> targetEventRelay;

    static inline ClassEvent<bool> OnTargetFoundEvent{"HelperButtonActivator.OnTargetFoundEvent"};
    static inline ClassEvent<> OnTargetLostEvent{"HelperButtonActivator.OnTargetLostEvent"};

    static void Register(TypeBuilder<HelperButtonActivator>& t);

protected:
    void OnFirstFrame() override;
    void OnDestroy() override;

private:
    void OnTargetFound();
    void OnTargetLost();
};

} // namespace folio
