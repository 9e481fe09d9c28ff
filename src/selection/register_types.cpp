/*
 * Registers the component types of the selection scenes in one call. The order of the calls
 * matters: a type must already be registered when another type with a link field to it is
 * registered. The strings are the registered names and are independent of the C++ names; the
 * loader's, for example, leaves out its namespace.
 */
#include "selection/register_types.h"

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

void RegisterSelectionTypes() {
    // Types that others link to come first: a link field names its target type when registered.
    RegisterComponent<StowixSceneLoader::StartSceneAddressLoader>("StartSceneAddressLoader");
    RegisterComponent<NameSceneAddress>("NameSceneAddress");
    RegisterComponent<PercentComplete>("PercentComplete");
    RegisterComponent<ProgressBar>("ProgressBar");
    // Links to the loader, PercentComplete and ProgressBar, so it has to follow all three.
    RegisterComponent<ProgressController>("ProgressController");
    RegisterComponent<StartSelectionBook>("StartSelectionBook");
    RegisterComponent<StartSelectionBookName>("StartSelectionBookName");
    RegisterComponent<ARCameraController>("ARCameraController");
    RegisterComponent<LoadSceneButton>("LoadSceneButton");
    RegisterComponent<LoadScenePlexaActive>("LoadScenePlexaActive");
    // Has a link to the loader as well, so it cannot move above that first call.
    RegisterComponent<RestartSceneTimeWait>("RestartSceneTimeWait");
    RegisterComponent<ExitAppButton>("ExitAppButton");
    RegisterComponent<ScreenOrientationSwitcher>("ScreenOrientationSwitcher");
    RegisterComponent<VersionCheckInfo>("VersionCheckInfo");
}

} // namespace folio
