// VideoPlayerEvent and CanvasVideoPlayerEvent: observers of a video player that announce each
// enable at once and, 0.1 s later or whenever the player is prepared, its readiness.
#pragma once

#include "content/video_readiness.h"

namespace folio {

class VideoLoadEvents : public VideoReadiness {
public:
    static constexpr double FIRST_WAIT = 0.1;

    BoundEvent<> OnEnableEvent;
    BoundEvent<> OnLoadVideoEvent;

protected:
    void OnEnable() override;
    void OnDisable() override;
    double FirstWait() const override { return FIRST_WAIT; }
    void OnPlayerPrepared() override { OnLoadVideoEvent.Raise(); }

    template <class T> static void RegisterEvents(TypeBuilder<T>& t) {
        RegisterReadiness(t);
        t.template Field<BoundEvent<>>("OnEnableEvent", &T::OnEnableEvent);
        t.template Field<BoundEvent<>>("OnLoadVideoEvent", &T::OnLoadVideoEvent);
    }
};

// Two names for one behaviour: scene data tells them apart, the code does not.
class VideoPlayerEvent : public VideoLoadEvents {
public:
    static void Register(TypeBuilder<VideoPlayerEvent>& t) { RegisterEvents(t); }
};

class CanvasVideoPlayerEvent : public VideoLoadEvents {
public:
    static void Register(TypeBuilder<CanvasVideoPlayerEvent>& t) { RegisterEvents(t); }
};

} // namespace folio
