// One printed button of a page, with an optional on-screen twin. Turns the inputs the applied click
// mode accepts into one class-wide press report carrying the button.
#pragma once

#include "platform/ar/ar_virtual_button.h"
#include "platform/engine/component.h"
#include "platform/engine/controls.h"
#include "platform/engine/events.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"
#include "platform/engine/type_registry.h"
#include "virtual_buttons/state_click_button.h"

namespace folio {

class VirtualButton : public Component {
public:
    // The stored mode, which can differ from the applied one: while the switch reports false,
    // MANUAL_CLICK is applied and this value waits.
    StateClickButton stateClickButton = StateClickButton::VIRTUAL_CLICK;
    Ref<Button> manualButton;
    BoundEvent<> OnClick;
    BoundEvent<> OffClick;
    // Replaced at each enabling by the component found on the same object. When there is none,
    // only the on-screen button can report.
    Ref<ArVirtualButton> arVirtualButton;
    bool isPressed = false;

    // Raised for printed and on-screen presses alike, whereas the release event below comes from
    // printed releases only.
    static inline ClassEvent<VirtualButton*> OnClickVirtualButtonEvent{
        "VirtualButton.OnClickVirtualButtonEvent"};
    static inline ClassEvent<VirtualButton*> OffClickVirtualButtonEvent{
        "VirtualButton.OffClickVirtualButtonEvent"};

    static void Register(TypeBuilder<VirtualButton>& t);

protected:
    void OnEnable() override;
    void OnFirstFrame() override;
    void OnDestroy() override;

private:
    void SetStateClick(StateClickButton stateClick);
    void Unsubscriber();
    void SubscribeVirtual();
    void SubscribeManual();

    void OnClickVirtualButton(Ref<ArVirtualButton> pressed);
    void OffClickVirtualButton(Ref<ArVirtualButton> released);
    void OnManualClickButton();
    void OnValueChangedToggleVirtual(bool isActive);
    void OnSetStateClickButton(StateClickButton stateClick);

    // Keeps a second enabling from attaching the switch listener twice. It is not reset, because
    // that listener stays until destruction.
    bool followsToggleVirtual = false;
    // The printed button's silent release count at the last accepted press, compared at the next
    // one.
    uint32_t silentReleasesAtPress = 0;
};

} // namespace folio
