// CanvasVideoPlayerControl: an on-screen video that starts its player at each enable; its audio
// source is silenced once, at creation, and played once the video is prepared.
#pragma once

#include "content/video_readiness.h"

#include <memory>

namespace folio {

class CanvasVideoPlayerControl : public VideoReadiness {
public:
    std::shared_ptr<VideoClip> videoClip;
    Ref<AudioSource> audioSource;

    static void Register(TypeBuilder<CanvasVideoPlayerControl>& t);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnPlayerPrepared() override;
};

} // namespace folio
