/*
 * Makes the virtual button types known to the engine's type registry. RegisterVirtualButtonTypes
 * registers the click-mode enum, the page player, the shared settings and then the components, and
 * finishes with DescribeVirtualButtonTypes, which attaches a purpose line and member texts to the
 * types by name. Names are string literals in both steps, and the compiler does not check that
 * they agree, so a rename has to be made in both.
 */
#include "virtual_buttons/register_types.h"

#include "content/page_player.h"
#include "content/register_types.h"
#include "platform/engine/type_registry.h"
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
// One line each: what a type is for and what each field, event and method does.
static void DescribeVirtualButtonTypes() {
    TypeRegistry& r = TypeRegistry::Instance();
    // The page player is registered below along with this folder's types, but its texts come from
    // its own function and are not repeated here.
    DescribePagePlayer();
    // Entries that differ only in the case of the first letter are separate: timeFede is the
    // stored value, TimeFede the way to read it. By these texts, a light with timeFede 0.5 and
    // timeActive 2 that starts dark is visible for 0.5 + 2 + 0.5 = 3 seconds.
    r.Describe(
        "VirtualButtonSetting",
        "Timings and colours shared by the printed buttons that name this settings file",
        {{"timeFede", "length of the fade-in and of the fade-out"},
         {"timeActive", "time the light stays at full colour between the two fades"},
         {"timeWaitReaction", "reaction wait of the event manager"},
         {"colors",
          "the colours handed out to the buttons; only red, green and blue of each entry are used"},
         {"index", "position in colors of the colour handed out last"},
         {"TimeFede", "seconds a button's light takes to fade"},
         {"TimeActive", "seconds a pressed button stays lit"},
         {"TimeWaitReaction", "seconds a finger must cover a button before it counts as pressed"},
         {"GetColor", "the next colour of the settings' list, in turn"}});
    // Instance and OnValueChangedEvent are static, so they belong to the class and not to one
    // toggle; toggle is the field and Toggle the accessor that returns it.
    r.Describe(
        "ToggleHelper", "A helper switch that shows or hides a page's hints",
        {{"toggle", "the helper toggle control"},
         {"Instance", "the most recently created ToggleHelper; none once that one is destroyed"},
         {"OnValueChangedEvent", "raised with the toggle's state, true meaning on"},
         {"Toggle", "the toggle it drives"},
         {"Interactable", "sets whether the toggle takes taps"}});
    // Both events are static and shared by all activators. Found carries just the bool and lost
    // carries nothing, so a listener cannot tell from them which page reported.
    r.Describe(
        "HelperButtonActivator", "Shows the helper toggle of a page only while the page is tracked",
        {{"isActive", "whether the helper toggle may be used while this page is tracked; sent with "
                      "every found report of this page"},
         {"targetEventRelay",
          "the relay on the component's own object or on its nearest ancestor that has one"},
         {"OnTargetFoundEvent",
          "at each found report of any activator's relay, carrying that activator's isActive"},
         {"OnTargetLostEvent", "at each lost report of any activator's relay"}});
    // Only the public field has an entry; the handler for the lost report is private and stays out
    // of the texts.
    r.Describe(
        "ToggleHelperResetStateTarvex", "Turns its helper toggle off when its page is lost",
        {{"targetEventRelay",
          "the relay on the component's own object or on its nearest ancestor that has one"}});
    // The list is a snapshot of one moment: a relay whose object becomes active later is not in
    // it.
    r.Describe("AddederToggleHelperResetStateInTER",
               "Before the first frame, hands every target relay of the scene to the helper "
               "toggles that reset with tracking",
               {{"targetEventRelays",
                 "every relay on an active scene object at the moment its first frame runs"}});
    // stateClick belongs to one component, while StateClickButton and the event speak for the
    // whole book. With two such components, the stateClick of one may therefore differ from the
    // mode in force.
    r.Describe("SetStateClickButton",
               "Switches the book's click mode between on-screen buttons, printed buttons, or both",
               {{"StateManualButton", "the switch that chooses on-screen presses only"},
                {"StateVirtualButton", "the switch that chooses printed and on-screen presses"},
                {"stateClick", "the mode chosen last on this component"},
                {"OnSetStateClickButtonEvent", "raised for the whole book with the new click mode"},
                {"StateClickButton", "the book's click mode now"},
                {"OnClick", "raised when StateVirtualButton is used"}});
    // At most one of enableObj and disableObj is shown, and neither while the switch is hidden, so
    // a hidden enableObj does not mean that the mode is off; isActive tells. The event shares its
    // short name with ToggleHelper's, and the class name in front of each keeps the two apart.
    r.Describe(
        "ToggleVirtual", "Switches printed-button input on or off for the whole book",
        {{"enableObj", "the object shown while the switch is shown and on"},
         {"disableObj", "the object shown while the switch is shown and off"},
         {"button", "the switch; a click flips the virtual mode"},
         {"isActive", "whether the virtual mode is on"},
         {"OnValueChangedEvent", "raised for the whole book when printed-button input is switched"},
         {"IsActive", "whether printed-button input is on"}});
    // The events are not symmetric. OnClickVirtualButtonEvent covers printed and on-screen
    // presses, whereas OnClick and both release events concern the printed button alone. A
    // listener that pairs each press with a release would wait in vain after an on-screen press.
    r.Describe(
        "VirtualButton",
        "One button printed on a page: a press plays its sound, lights it and raises its events",
        {{"stateClickButton", "the button's stored mode"},
         {"manualButton", "the on-screen twin; may be empty"},
         {"arVirtualButton",
          "the AR virtual button on the component's own scene object; may be none"},
         {"isPressed", "the printed button has been reported pressed and not yet released"},
         {"OnClickVirtualButtonEvent",
          "at each accepted press, printed or on-screen, with the pressed button"},
         {"OffClickVirtualButtonEvent",
          "at each accepted release of a printed button, with that button"},
         {"OnClick", "raised at each accepted press of the printed button"},
         {"OffClick", "raised at each accepted release of the printed button"}});
    // startColor and finishColor differ in alpha only, so the fade changes how strongly the
    // picture shows and not its hue. Because On() goes on from the current timeCounter, a press
    // during the fade-out brightens from the level reached instead of starting again from dark.
    r.Describe(
        "ViewVirtualButton",
        "Lights a printed button's picture up while it is pressed and dims it after",
        {{"rendererMy", "the renderer whose material shows the light"},
         {"setting", "source of the colour and of timeFede and timeActive"},
         {"finishColor", "the lit colour: red, green and blue of the colour taken from setting, "
                         "alpha of the material's \"_TintColor\" at creation"},
         {"startColor", "the unlit colour: the same red, green and blue, alpha 0"},
         {"timeCounter",
          "position on the fade: 0 or less means startColor, timeFede or more means finishColor"},
         {"coroutine", "the running fade routine; at most one runs"},
         {"OnEvent", "raised at every On()"},
         {"OffEvent", "raised when the fade-out begins"},
         {"On", "lights the button's picture back up from its current level"}});
    r.Describe("AudioClipVirtualButton",
               "Plays its own sound clip when the printed button on its object is pressed",
               {{"audioClip", "the sound of this button"},
                {"AudioClip", "the sound played when the printed button is pressed"}});
    // Since virtualButtonCurent is not cleared, a value there means that a press was taken at some
    // time, not that a button is down now. With a single audioSourceVB for all buttons, the clips
    // share one source and its settings.
    r.Describe(
        "VirtualButtonEventManager",
        "Turns the printed buttons' presses of a scene into what the reader sees and hears",
        {{"pagePlayer", "the page player whose page changes stop the sound; may be empty"},
         {"audioSourceVB", "the single source that plays every button's clip"},
         {"setting", "shuffled at the first frame; gives timeWaitReaction"},
         {"virtualButtonCurent", "the button of the press taken last; never cleared"},
         {"coroutine", "the running reaction wait SubUpdate; at most one runs"},
         {"trackOnlyVirtualButton", "the presses collected during the current reaction wait"}});
    r.Describe("TextVirtualButton",
               "Shows a printed button's label text while the button is active",
               {{"nameText", "the label's text"},
                {"text", "the text label that shows nameText"},
                {"objCanvas",
                 "the object that holds the label; active exactly while the label is to be seen"}});
    // arVirtualButtons is gathered at creation from the parent object down, so it can include
    // buttons on sibling objects, but not those on descendants that were inactive then.
    r.Describe(
        "ArVirtualButtonActivator",
        "Wires a printed button's presses and releases to the virtual button components of its "
        "object",
        {{"arVirtualButtons", "the AR virtual buttons on the component's parent object and on its "
                              "active descendants at creation"},
         {"targetEventRelay",
          "the relay on the component's own object or on its nearest ancestor that has one"}});
}

// Registration runs from the types that others refer to towards those that refer to them. A new
// component belongs after every type its fields name.
void RegisterVirtualButtonTypes() {
    // The names and numbers repeat the enumerators by hand. Scene data stores the number, so a
    // stored 1 means MANUAL_CLICK; renumbering would change the meaning of existing scenes, and a
    // new mode needs an entry here as well as in the enum.
    RegisterEnum<StateClickButton>(
        "StateClickButton",
        {{"VIRTUAL_CLICK", 0}, {"MANUAL_CLICK", 1}, {"VIRTUAL_AND_MANUAL_CLICK", 2}});
    // The manager links a page player; its kind must be known whichever library registers first.
    RegisterComponent<PagePlayer>("PagePlayer");
    // Registered as settings and not as a component, because several buttons share one file. It
    // comes ahead of ViewVirtualButton and VirtualButtonEventManager, which both have a setting
    // field.
    RegisterSettings<VirtualButtonSetting>("VirtualButtonSetting");
    RegisterComponent<ToggleHelper>("ToggleHelper");
    RegisterComponent<HelperButtonActivator>("HelperButtonActivator");
    RegisterComponent<ToggleHelperResetStateTarvex>("ToggleHelperResetStateTarvex");
    RegisterComponent<AddederToggleHelperResetStateInTER>("AddederToggleHelperResetStateInTER");
    RegisterComponent<SetStateClickButton>("SetStateClickButton");
    RegisterComponent<ToggleVirtual>("ToggleVirtual");
    // Has to stay ahead of VirtualButtonEventManager, which keeps the button pressed last in a
    // field.
    RegisterComponent<VirtualButton>("VirtualButton");
    RegisterComponent<ViewVirtualButton>("ViewVirtualButton");
    RegisterComponent<AudioClipVirtualButton>("AudioClipVirtualButton");
    RegisterComponent<VirtualButtonEventManager>("VirtualButtonEventManager");
    RegisterComponent<TextVirtualButton>("TextVirtualButton");
    RegisterComponent<ArVirtualButtonActivator>("ArVirtualButtonActivator");
    // Comes last, so that every type named in the texts is already registered.
    DescribeVirtualButtonTypes();
}

} // namespace folio
