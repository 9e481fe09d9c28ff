/*
 * Links a loader's progress to two displays. It subscribes on the first frame and unsubscribes on
 * destruction; in between, each value the loader raises goes to the percentage text and the bar,
 * and either may be missing without stopping the other.
 */
#include "selection/progress_controller.h"

namespace folio {

// Add and Remove both take their listener from here, so they name the same method and object.
Listener<float> ProgressController::Callback() {
    return Listener<float>::Of<&ProgressController::SetProgress>(this);
}

void ProgressController::OnFirstFrame() {
    if (auto* loader = startSceneAddressLoader.Get())
        loader->onProgressEvent.Add(Callback());
}

void ProgressController::OnDestroy() {
    if (auto* loader = startSceneAddressLoader.Get())
        loader->onProgressEvent.Remove(Callback());
}

void ProgressController::SetProgress(float value) {
    if (auto* percent = percentComplete.Get())
        percent->SetValue(value);
    // Sets the scrollbar directly instead of going through ProgressBar::SetValue, so a change made
    // there does not reach this path.
    if (auto* bar = progressBar.Get())
        if (Scrollbar* scrollbar = bar->scrollbar.Get())
            scrollbar->size = value;
}

void ProgressController::Register(TypeBuilder<ProgressController>& t) {
    t.Field("startSceneAddressLoader", &ProgressController::startSceneAddressLoader);
    t.Field("percentComplete", &ProgressController::percentComplete);
    t.Field("progressBar", &ProgressController::progressBar);
}

} // namespace folio
