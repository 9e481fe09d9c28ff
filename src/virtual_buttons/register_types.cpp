/*
 * Gives the type registry this module's enum, settings object and components in one fixed
 * sequence, each under a string equal to its class name. Types that serve as field types come
 * before the components that hold such fields, so a new entry belongs after everything its fields
 * refer to.
 */
#include "virtual_buttons/register_types.h"

#include "content/page_player.h"
#include "virtual_buttons/addeder_toggle_helper_reset_state_in_ter.h"
#include "virtual_buttons/ar_virtual_button_activator.h"
#include "virtual_buttons/audio_clip_virtual_button.h"
#include "virtual_buttons/helper_button_activator.h"
#include "virtual_buttons/set_state_click_button.h"
#include "virtual_buttons/state_click_button.h"
#include "virtual_buttons/text_virtual_button.h"
#include "virtual_buttons/toggle_helper.h"
#include "virtual_buttons/toggle_helper_reset_state_tarvex.h"
#include "virtual_buttons/toggle_virtual.h"
#include "virtual_buttons/view_virtual_button.h"
#include "virtual_buttons/virtual_button.h"
#include "virtual_buttons/virtual_button_event_manager.h"
#include "virtual_buttons/virtual_button_setting.h"

namespace folio {

// Order matters: a field's kind names the types registered before it.
void RegisterVirtualButtonTypes() {
    // The numbers must equal the enumerators' values in state_click_button.h, because scenes store
    // the mode as an int. Swapping two of them would make a stored 1 show as another mode than the
    // one the code runs.
    RegisterEnum<StateClickButton>(
        "StateClickButton",
        {{"VIRTUAL_CLICK", 0}, {"MANUAL_CLICK", 1}, {"VIRTUAL_AND_MANUAL_CLICK", 2}});
    // The manager links a page player; its kind must be known whichever library registers first.
    RegisterComponent<PagePlayer>("PagePlayer");
    // Comes before ViewVirtualButton and VirtualButtonEventManager, which both have a field of
    // this settings type.
    RegisterSettings<VirtualButtonSetting>("VirtualButtonSetting");
    RegisterComponent<ToggleHelper>("ToggleHelper");
    RegisterComponent<HelperButtonActivator>("HelperButtonActivator");
    RegisterComponent<ToggleHelperResetStateTarvex>("ToggleHelperResetStateTarvex");
    RegisterComponent<AddederToggleHelperResetStateInTER>("AddederToggleHelperResetStateInTER");
    RegisterComponent<SetStateClickButton>("SetStateClickButton");
    RegisterComponent<ToggleVirtual>("ToggleVirtual");
    // Has to precede VirtualButtonEventManager, whose virtualButtonCurent field refers to a
    // VirtualButton.
    RegisterComponent<VirtualButton>("VirtualButton");
    RegisterComponent<ViewVirtualButton>("ViewVirtualButton");
    RegisterComponent<AudioClipVirtualButton>("AudioClipVirtualButton");
    RegisterComponent<VirtualButtonEventManager>("VirtualButtonEventManager");
    RegisterComponent<TextVirtualButton>("TextVirtualButton");
    RegisterComponent<ArVirtualButtonActivator>("ArVirtualButtonActivator");
}

} // namespace folio
