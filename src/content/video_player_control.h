// VideoPlayerControl: gives its video player the clip at each enable and starts the audio source
// of its own object once the video is prepared; the audio is stopped again at every enable.
#pragma once

#include "content/video_readiness.h"

#include <memory>

namespace folio {

class VideoPlayerControl : public VideoReadiness {
public:
    std::shared_ptr<VideoClip> videoClip;
    Ref<AudioSource> audioSource;

    static void Register(TypeBuilder<VideoPlayerControl>& t);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnPlayerPrepared() override;
};

} // namespace folio
