// Keeps a page's printed buttons switched off except between a found and the next lost report.
#pragma once

#include "platform/ar/ar_virtual_button.h"
#include "platform/ar/image_target.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"
#include "platform/engine/type_registry.h"

#include <vector>

namespace folio {

class ArVirtualButtonActivator : public Component {
public:
    std::vector<Ref<ArVirtualButton>> arVirtualButtons;
    Ref<TargetEventRelay> targetEventRelay;

    static void Register(TypeBuilder<ArVirtualButtonActivator>& t);

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroy() override;

private:
    void ActiveVB(bool isActive);
    void OnTargetFound();
    void OnTargetLost();
};

} // namespace folio
