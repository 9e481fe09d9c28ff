#pragma once

#include "platform/engine/world.h"
#include "selection/percent_complete.h"
#include "selection/progress_bar.h"
#include "selection/start_scene_address_loader.h"

namespace folio {

// Passes each progress value of one loader to the percentage text and the bar.
class ProgressController : public Component {
public:
    Ref<StowixSceneLoader::StartSceneAddressLoader> startSceneAddressLoader;
    Ref<PercentComplete> percentComplete;
    Ref<ProgressBar> progressBar;

    static void Register(TypeBuilder<ProgressController>& t);

protected:
    void OnFirstFrame() override;
    void OnDestroy() override;

private:
    void SetProgress(float value);
    Listener<float> Callback();
};

} // namespace folio
