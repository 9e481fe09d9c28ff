// The one helper toggle of a scene: its on state shows the button labels. Interactable only while
// a page that allows it is tracked; every presence change switches it off.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/controls.h"
#include "platform/engine/events.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"
#include "platform/engine/type_registry.h"

namespace folio {

class ToggleHelper : public Component {
public:
    Ref<folio::Toggle> toggle;

    // The most recently created helper; none once that one is destroyed.
    static inline Ref<ToggleHelper> Instance;
    static inline ClassEvent<bool> OnValueChangedEvent{"ToggleHelper.OnValueChangedEvent"};

    Ref<folio::Toggle> Toggle() const { return toggle; }
    bool Interactable() const;
    // Always switches the toggle off, also when true is written.
    void SetInteractable(bool value);

    static void Register(TypeBuilder<ToggleHelper>& t);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    void OnValueChanged(bool isActive);
    void OnTargetFound(bool isActive);
    void OnTargetLost();
};

} // namespace folio
