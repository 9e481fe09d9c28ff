// The virtual-mode switch: shown only while a page with an activator is tracked; while it is off
// every virtual button accepts on-screen presses only.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/controls.h"
#include "platform/engine/events.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"
#include "platform/engine/type_registry.h"

namespace folio {

class ToggleVirtual : public Component {
public:
    Ref<GameObject> enableObj;
    Ref<GameObject> disableObj;
    Ref<Button> button;
    bool isActive = false;

    // Raised at every write of IsActive, also when the value does not change.
    static inline ClassEvent<bool> OnValueChangedEvent{"ToggleVirtual.OnValueChangedEvent"};

    bool IsActive() const { return isActive; }
    void SetIsActive(bool value);

    static void Register(TypeBuilder<ToggleVirtual>& t);

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroy() override;

private:
    void View(bool isActive);
    void ViewActive(bool isViewActive);
    void OnClickButton();
    void OnTargetFound(bool isActiveInfo);
    void OnTargetLost();
};

} // namespace folio
