#include "content/video_readiness.h"

namespace folio {

void VideoReadiness::StartSubUpdate() {
    if (coroutineUpdate)
        return;
    RoutineHandle handle = StartRoutine(SubUpdate(++periods));
    coroutineUpdate = GetWorld().Routines().IsRunning(handle) ? handle : RoutineHandle{};
}

void VideoReadiness::StopSubUpdate() {
    if (!coroutineUpdate)
        return;
    StopRoutine(coroutineUpdate);
    coroutineUpdate.Reset();
}

// Polls once a frame without a limit; a player destroyed meanwhile ends the wait without the
// action. A period's routine clears the handle only while it is still the current one: a listener
// of the action may disable and enable the component, which starts the next period's routine
// meanwhile.
TimedRoutine VideoReadiness::SubUpdate(uint64_t period) {
    if (double wait = FirstWait(); wait > 0)
        co_await WaitSeconds(wait);
    VideoPlayer* player = targetVideoPlayer.Get();
    if (player && player->Clip()) {
        while (player && !player->IsPrepared()) {
            co_await WaitFrame();
            player = targetVideoPlayer.Get();
        }
        if (player)
            OnPlayerPrepared();
    }
    if (period == periods)
        coroutineUpdate.Reset();
}

} // namespace folio
