// VideoReadiness: the readiness routine SubUpdate shared by the video components. Each member
// chooses a first wait and what happens once its video player is prepared; one routine runs per
// enabled period, so that action happens at most once per period.
#pragma once

#include "platform/engine/media.h"
#include "platform/engine/world.h"

#include <cstdint>

namespace folio {

class VideoReadiness : public Component {
public:
    Ref<VideoPlayer> targetVideoPlayer;
    RoutineHandle coroutineUpdate;

protected:
    virtual double FirstWait() const { return 0; }
    virtual void OnPlayerPrepared() = 0;

    // Starts SubUpdate unless one runs; a routine that ends in its first step leaves no handle.
    void StartSubUpdate();
    void StopSubUpdate();

    template <class T> static void RegisterReadiness(TypeBuilder<T>& t) {
        t.template Field<Ref<VideoPlayer>>("targetVideoPlayer", &T::targetVideoPlayer);
        t.template Field<RoutineHandle>("coroutineUpdate", &T::coroutineUpdate);
    }

private:
    TimedRoutine SubUpdate(uint64_t period);
    uint64_t periods = 0;
};

} // namespace folio
