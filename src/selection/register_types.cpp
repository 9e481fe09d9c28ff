/*
 * Registers the component types of the selection scenes with the engine's type registry and
 * attaches a help text to each. RegisterSelectionTypes is the single entry point: it first
 * registers the types in dependency order, then calls DescribeSelectionTypes, which looks types up
 * by the same name strings. Types, members and texts are tied together by plain strings, so a
 * rename has to be carried through both functions by hand.
 */
#include "selection/register_types.h"

#include "platform/engine/type_registry.h"
#include "selection/ar_camera_controller.h"
#include "selection/exit_app_button.h"
#include "selection/load_scene_button.h"
#include "selection/load_scene_plexa_active.h"
#include "selection/name_scene_address.h"
#include "selection/percent_complete.h"
#include "selection/progress_bar.h"
#include "selection/progress_controller.h"
#include "selection/restart_scene_time_wait.h"
#include "selection/screen_orientation_switcher.h"
#include "selection/start_scene_address_loader.h"
#include "selection/start_selection_book.h"
#include "selection/start_selection_book_name.h"
#include "selection/version_check_info.h"

namespace folio {

// One line each: what a type is for and what each field, event and method does.
static void DescribeSelectionTypes() {
    // Each Describe call below takes a type name, a one-line summary and pairs of member name and
    // text. The compiler can't compare these strings with the classes, so a misspelt or outdated
    // member name still builds.
    TypeRegistry& r = TypeRegistry::Instance();
    r.Describe("NameSceneAddress",
               "Holds the scene name (built-in or remote key) that a cover stands for",
               {{"nameScene", "the name of the book's scene: the name of a built-in scene, or the "
                              "remote content key of a scene package"},
                {"NameScene", "the scene name it holds (read only)"}});
    // PERCENT and maxPercent are static constants shared by all labels, and their values are
    // copied into the texts here, so changing a constant means editing its text too. As an example
    // of the scale, a progress of 0.125 is 12.5 percent, which halves-to-even rounding shows as
    // "12%", while 0.375 gives "38%".
    r.Describe("PercentComplete", "Shows a loading progress as a percentage text",
               {{"progressText", "the label that shows the percentage; it sits on its own scene "
                                 "object, which this component shows and hides"},
                {"PERCENT", "the suffix after the number: %"},
                {"maxPercent", "the factor from fraction to percent: 100"},
                {"SetValue", "shows the given progress, 0..1, as a percentage"}});
    // The bar takes the fraction as it is, without the factor of 100 used for the label: 0.4 is a
    // handle size of 0.4 here and "40%" there. Unlike PERCENT, LOADING is an ordinary member, so
    // each bar can hold its own caption.
    r.Describe("ProgressBar", "Shows a loading progress as the size of a scrollbar",
               {{"scrollbar",
                 "the bar; its size (the handle's share of the track, 0 to 1) shows the progress"},
                {"text", "the caption beside the bar"},
                {"LOADING", "the caption text"},
                {"SetValue", "shows the given progress, 0..1, as the scrollbar's size"}});
    // The entries cover the three public links; the steps that pass a value on to the label and
    // the bar are private and have no text.
    r.Describe("ProgressController",
               "Shows a scene loader's progress, and hides the progress display when loading ends",
               {{"startSceneAddressLoader", "the loader whose progress is shown"},
                {"percentComplete", "the percentage text to update"},
                {"progressBar", "the bar to update"}});
    // targetEventRelays and modelPrefabs are parallel arrays joined only by position: the relay at
    // index 2 belongs with the model at index 2. Inserting or removing a cover therefore has to
    // change both arrays at the same place, and an empty model entry still has to keep its slot.
    r.Describe(
        "StartSelectionBook",
        "Maps each tracked cover to a remote scene and starts loading it when the cover is found",
        {{"startSceneAddressLoader", "the remote scene loader; it must be set for either kind of "
                                     "load (built-in or remote), see OnTargetFound"},
         {"isSceneAddress",
          "true: every book of this selector is loaded through the remote loader; false: every "
          "book is a built-in scene. One flag serves all covers of the selector"},
         {"isLostMarkerModelDestroy",
          "the handlers below follow its only value, false: a report about the cover of the "
          "current model leaves that model in place"},
         {"targetEventRelays",
          "one relay per cover; the position of a relay in the array is its cover's index"},
         {"modelPrefabs", "entry i is the cover model of cover i; an entry may be empty; the root "
                          "object of a template may carry a NameSceneAddress"},
         {"asyncOperation", "the operation of the last built-in load started by this selector"},
         {"obj", "the current cover model instance; at most one exists at a time, whichever cover "
                 "it belongs to"},
         {"oldIndex", "the index of the last found report that reached the model step (a model was "
                      "made, or its template was missing)"},
         {"isError", "set at creation when the two arrays differ in length; cleared each time the "
                     "selector is enabled"},
         {"OnStartLoadScene", "raised immediately before a built-in scene load is started"},
         {"OnStartLoadAddressScene", "raised immediately before a remote load is requested"}});
    // The same index scheme as StartSelectionBook, but the scene name comes straight from
    // nameScenes instead of from a component on a cover model. Since isSceneAddress applies to the
    // whole selector, one nameScenes array can't mix built-in names with remote keys.
    r.Describe(
        "StartSelectionBookName",
        "Maps each tracked cover to a scene name and starts loading that scene when the cover is "
        "found",
        {{"startSceneAddressLoader",
          "the remote scene loader; it must be set for either kind of load"},
         {"isSceneAddress", "true: every book of this selector is loaded through the remote "
                            "loader; false: every book is a built-in scene"},
         {"targetEventRelays",
          "one relay per cover; the position of a relay in the array is its cover's index"},
         {"nameScenes", "entry i is the scene name of cover i: the name of a built-in scene, or "
                        "the remote content key of a scene package"},
         {"asyncOperation", "the operation of the last built-in load started by this selector"},
         {"OnStartLoadScene", "raised immediately before a built-in scene load is started"},
         {"OnStartLoadAddressScene", "raised immediately before a remote load is requested"}});
    // One constant sets both waits, so with TIME_WAIT at 1 the whole cycle lasts 2 seconds, and
    // raising it to 1.5 would make that 3. The "1" in the text is a literal and doesn't follow the
    // constant.
    r.Describe(
        "ARCameraController",
        "Turns the AR camera off and on again with a wait between, so tracking restarts cleanly",
        {{"cameraAR", "the AR camera's object"},
         {"cameraCamera", "the plain camera's object"},
         {"coroutine", "the running switching routine"},
         {"tarvexBehaviour", "the camera component found on cameraAR, or none"},
         {"errorHandler", "the error handler found on cameraAR, or none"},
         {"TIME_WAIT", "seconds of each of the two waits while the camera restarts; 1"}});
    r.Describe("LoadSceneButton", "Loads a built-in scene by name when its button is clicked",
               {{"clickButton", "the button that starts the load"},
                {"NameLoadScene", "the name of the built-in scene to load"},
                {"asyncOperation", "the last load started"}});
    // Holds the same two members as LoadSceneButton but has no button: being enabled is the
    // trigger, so switching the object off and on starts another load. asyncOperation is a shared
    // pointer and keeps the last operation alive until it is replaced.
    r.Describe("LoadScenePlexaActive",
               "Loads a built-in scene by name when its object becomes active",
               {{"NameLoadScene", "the name of the built-in scene to load"},
                {"asyncOperation", "the last load started"}});
    // isLoadSceneAddress decides how nameScene is read, and it defaults to false, so a remote key
    // needs the flag set as well as the loader link. The wait defaults to 5.
    r.Describe(
        "RestartSceneTimeWait", "Reloads a scene (built-in or remote) after a wait",
        {{"timeWait", "the delay between the request and the load"},
         {"nameScene", "the scene to load: a built-in scene name, or the remote content key"},
         {"startSceneAddressLoader", "the remote loader, used when isLoadSceneAddress is true"},
         {"isLoadSceneAddress", "true: load through the remote loader; false: built-in load"},
         {"coroutine", "the restart routine, running or finished"},
         {"asyncOperation", "the last built-in load started"},
         {"RestartSceneTime", "starts the wait, then reloads nameScene"}});
    r.Describe("ExitAppButton", "Quits the application when its button is clicked",
               {{"exitAppButton", "the quit button"}});
    r.Describe("ScreenOrientationSwitcher",
               "Sets the screen orientation when its object becomes active",
               {{"screenOrientationStart", "the orientation set at creation"},
                {"screenOrientationFinish", "the orientation set at destruction"}});
    r.Describe("VersionCheckInfo", "Shows the book's version in a text",
               {{"versionText", "the label that shows the version"}});
    // Registered first but described last, which is fine because every type is already registered
    // when the descriptions begin. SceneName serves as both content key and Preferences key, so
    // changing it also changes which stored entry is consulted. Load with an argument overwrites
    // SceneName, so a later load without one uses the new name. _progress and progress are two
    // names for one value, the field and the property that exposes it.
    r.Describe(
        "StartSceneAddressLoader",
        "Fetches a remote scene package by key from the content server, reports progress and "
        "activates it",
        {{"isAutoStartLoadScene", "start loading SceneName before the first frame"},
         {"SceneName", "the remote content key of the scene package, and also its Preferences key"},
         {"loadSceneMode", "how the fetched scene joins the open scenes"},
         {"downloadOperation", "the current or last scene load; kept after completion so that the "
                               "next load can release it"},
         {"loadRoutine", "the running load routine"},
         {"_progress", "the last progress value, exposed as the property progress"},
         {"onProgressEvent", "called with the new progress value, after onProgress"},
         {"progress", "the load's progress, 0..1"},
         {"OnStart", "a load routine has started"},
         {"onProgress", "the progress value changed; carries the new value"},
         {"onSuccess", "the scene package arrived; activation is about to be requested"},
         {"onFalied", "the scene package load finished with any status other than succeeded"},
         {"onFaliedDownload",
          "no load was possible: offline and never loaded, or the key has no location"},
         {"onInfoUpdate", "carries each info text"},
         {"Load", "loads SceneName; with an argument, stores it in SceneName first"},
         {"StartLoading", "applies the offline rule, then starts the load again"},
         {"StopLoading", "if a routine handle is held, stop that routine and clear loadRoutine"}});
}

// Adds the selection components to the registry under the names used in the descriptions. A new
// component needs a static Register, a line here placed after the types it links to, and a
// Describe entry above.
void RegisterSelectionTypes() {
    // Types that others link to come first: a link field names its target type when registered.
    RegisterComponent<StowixSceneLoader::StartSceneAddressLoader>("StartSceneAddressLoader");
    RegisterComponent<NameSceneAddress>("NameSceneAddress");
    RegisterComponent<PercentComplete>("PercentComplete");
    RegisterComponent<ProgressBar>("ProgressBar");
    // Holds links to the loader, the percentage label and the bar, so it has to stay below all
    // three of their lines.
    RegisterComponent<ProgressController>("ProgressController");
    // Both selectors link to the remote loader, and so does RestartSceneTimeWait further down;
    // they rely on the loader being registered at the top.
    RegisterComponent<StartSelectionBook>("StartSelectionBook");
    RegisterComponent<StartSelectionBookName>("StartSelectionBookName");
    // ArCamera and ArInitErrorHandler, which this component refers to, belong to the platform and
    // are not registered here. The same holds for the Button that ExitAppButton refers to.
    RegisterComponent<ARCameraController>("ARCameraController");
    RegisterComponent<LoadSceneButton>("LoadSceneButton");
    RegisterComponent<LoadScenePlexaActive>("LoadScenePlexaActive");
    RegisterComponent<RestartSceneTimeWait>("RestartSceneTimeWait");
    RegisterComponent<ExitAppButton>("ExitAppButton");
    RegisterComponent<ScreenOrientationSwitcher>("ScreenOrientationSwitcher");
    RegisterComponent<VersionCheckInfo>("VersionCheckInfo");
    // Comes last so that each name passed to Describe already belongs to a registered type.
    DescribeSelectionTypes();
}

} // namespace folio
