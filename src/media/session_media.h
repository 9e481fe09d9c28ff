// The media of one headless run (`folio run`): after each frame, syncs the world's audio sources
// and video players, renders exactly that frame's samples and hands them to the outputs (a WAV
// file, a recorder's audio track).
#pragma once

#include "media/audio_engine.h"
#include "media/video_engine.h"
#include "media/wav_writer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace folio {
class World;
}

namespace folio::media {

class SessionMedia {
public:
    struct Options {
        std::string audioOut; // WAV file of the mix, or empty
        int rate = AudioEngine::kDefaultRate;
    };
    SessionMedia(World& world, Options options);
    ~SessionMedia();

    bool Open(std::string& error);
    // After the start scene is built and after every frame.
    void AfterFrame();
    // Interleaved stereo frames of every frame's mix (a recorder's audio track).
    std::function<void(const float* stereo, size_t frames)> audioSink;
    // Flushes and closes the outputs; false with `error` set if one could not be written.
    bool Finish(std::string& error);

    AudioEngine& Audio() { return audio; }
    // Media files that failed to decode during the run, as `file: message`.
    std::function<void(const std::string& line)> onError;

private:
    bool Mixing() const { return wav || audioSink; }

    World& world;
    Options options;
    AudioEngine audio;
    VideoEngine video;
    std::unique_ptr<WavWriter> wav;
    std::vector<float> frameSamples;
    bool writeFailed = false;
};

} // namespace folio::media
