// The two mode switches: on-screen presses only, or printed and on-screen presses together.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/controls.h"
#include "platform/engine/events.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"
#include "platform/engine/type_registry.h"
#include "virtual_buttons/state_click_button.h"

namespace folio {

// The two handlers choose between MANUAL_CLICK and VIRTUAL_AND_MANUAL_CLICK; neither selects
// VIRTUAL_CLICK.
class SetStateClickButton : public Component {
public:
    Ref<Button> StateManualButton;
    Ref<Button> StateVirtualButton;
    // This starting value is not broadcast, so virtual buttons keep their own stored mode until
    // one of the two switches is clicked.
    folio::StateClickButton stateClick = folio::StateClickButton::MANUAL_CLICK;
    BoundEvent<folio::StateClickButton> OnClick;

    static inline ClassEvent<folio::StateClickButton> OnSetStateClickButtonEvent{
        "SetStateClickButton.OnSetStateClickButtonEvent"};

    // Shares its name with the enum, which is why the type is written with folio:: throughout this
    // class.
    folio::StateClickButton StateClickButton() const { return stateClick; }

    static void Register(TypeBuilder<SetStateClickButton>& t);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    void OnClickStateManualButton();
    void OnClickStateVirtualButton();
};

} // namespace folio
