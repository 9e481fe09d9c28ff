/*
 * Loads a scene after a delay. RestartSceneTime starts a routine that waits timeWait seconds and
 * then loads nameScene, either as a built-in scene or through the linked loader. The coroutine
 * handle doubles as the guard against a second start, and OnDisable clears it.
 */
#include "selection/restart_scene_time_wait.h"

#include "selection/built_in_load.h"
#include "selection/handle_fields.h"

namespace folio {

void RestartSceneTimeWait::RestartSceneTime() {
    // With the default of 5 seconds, a call at 0 s and another at 3 s give one load at 5 s: the
    // second call neither adds a load nor extends the wait.
    if (!coroutine)
        coroutine = StartRoutine(SubRestartSceneTimeWait());
}

void RestartSceneTimeWait::OnDisable() {
    if (!coroutine)
        return;
    // Cancels a wait that is still pending; the reset below is what allows a new start.
    StopRoutine(coroutine);
    coroutine.Reset();
}

TimedRoutine RestartSceneTimeWait::SubRestartSceneTimeWait() {
    co_await WaitSeconds(timeWait);
    // The handle stays set: this component restarts only once until it is disabled.
    ActionRestartSceneTimeWait();
}

void RestartSceneTimeWait::ActionRestartSceneTimeWait() {
    if (!isLoadSceneAddress) {
        asyncOperation = StartBuiltInLoad(GetWorld(), nameScene);
        return;
    }
    if (auto* loader = startSceneAddressLoader.Get())
        loader->Load(nameScene);
}

void RestartSceneTimeWait::Register(TypeBuilder<RestartSceneTimeWait>& t) {
    using R = RestartSceneTimeWait;
    t.Field("timeWait", &R::timeWait);
    t.Field("nameScene", &R::nameScene);
    t.Field("startSceneAddressLoader", &R::startSceneAddressLoader);
    t.Field("isLoadSceneAddress", &R::isLoadSceneAddress);
    t.Field("coroutine", &R::coroutine);
    t.Field("asyncOperation", &R::asyncOperation, false);
    t.Method<&R::RestartSceneTime>("RestartSceneTime");
}

} // namespace folio
