// The media of a real-time run (`folio play`): videos decoded ahead on worker threads, sound
// mixed on the audio device's clock. The window's loop calls AfterFrame after every frame; the
// SDL audio callback calls Pull (48 kHz, stereo, AUDIO_F32, interleaved).
#pragma once

#include "media/audio_engine.h"
#include "media/video_engine.h"

#include <functional>
#include <string>

namespace folio {
class World;
}

namespace folio::media {

class LiveMedia {
public:
    explicit LiveMedia(World& world);

    void AfterFrame();
    // From the audio device's thread: `frames` stereo frames into `out`.
    void Pull(float* out, int frames) { audio.Pull(out, frames); }
    int Rate() const { return audio.Rate(); }
    // `file: message` for media that fail while the book plays; once per file.
    std::function<void(const std::string& line)> onError;

private:
    World& world;
    AudioEngine audio;
    VideoEngine video;
};

} // namespace folio::media
