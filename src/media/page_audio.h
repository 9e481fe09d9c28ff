// The browser's sound: the desktop's mixer, synced from the book after every frame and pulled by
// the page's audio output (an AudioWorklet, or a ScriptProcessor), so that a clip starts at the
// output's next sample after the frame that played it, as in `folio play`. Nothing is mixed
// before the reader's first tap starts the output. With the engine clock (tests, captures) the
// mix follows the book's time instead, sample-exact as `folio run --audio-out`, and is kept for
// the page to read.
#pragma once

#include "media/audio_engine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace folio {
class WorldView;
}

namespace folio::media {

class PageAudio {
public:
    static PageAudio& Instance();

    // Once: later calls keep the first clock.
    void Start(AudioEngine::Clock clock);
    bool Started() const { return engine != nullptr; }
    // After the start scene is built and after every frame.
    void AfterFrame(const WorldView& view);
    // Device clock: the next `frames` stereo frames, valid until the next call.
    const float* Pull(int frames);
    // Engine clock: every frame mixed so far, interleaved stereo.
    const std::vector<float>& Recorded() const { return recorded; }
    // `file: message` for a clip that cannot sound; once per file.
    std::function<void(const std::string& line)> onError;

private:
    AudioEngine::Clock clock = AudioEngine::Clock::Device;
    std::unique_ptr<AudioEngine> engine;
    std::vector<float> pulled;
    std::vector<float> recorded;
};

} // namespace folio::media
