/*
 * Sets one orientation when the component is created and another when it is destroyed. The
 * orientation in force beforehand is not remembered, so screenOrientationFinish must name the one
 * to leave behind.
 */
#include "selection/screen_orientation_switcher.h"

namespace folio {

void ScreenOrientationSwitcher::OnCreate() {
    GetWorld().App().SetOrientation(screenOrientationStart);
}

void ScreenOrientationSwitcher::OnDestroy() {
    GetWorld().App().SetOrientation(screenOrientationFinish);
}

void ScreenOrientationSwitcher::Register(TypeBuilder<ScreenOrientationSwitcher>& t) {
    t.Field("screenOrientationStart", &ScreenOrientationSwitcher::screenOrientationStart);
    t.Field("screenOrientationFinish", &ScreenOrientationSwitcher::screenOrientationFinish);
}

} // namespace folio
