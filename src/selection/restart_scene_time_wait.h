#pragma once

#include "platform/engine/world.h"
#include "selection/start_scene_address_loader.h"

#include <memory>
#include <string>

namespace folio {

// Restarts a scene, built-in or remote, a while after it is asked to: at most once per enabled
// period.
class RestartSceneTimeWait : public Component {
public:
    float timeWait = 5.0f;
    std::string nameScene;
    Ref<StowixSceneLoader::StartSceneAddressLoader> startSceneAddressLoader;
    bool isLoadSceneAddress = false;
    RoutineHandle coroutine;
    std::shared_ptr<SceneLoadOperation> asyncOperation;

    void RestartSceneTime();

    static void Register(TypeBuilder<RestartSceneTimeWait>& t);

protected:
    void OnDisable() override;

private:
    TimedRoutine SubRestartSceneTimeWait();
    void ActionRestartSceneTimeWait();
};

} // namespace folio
