#include "media/audio_decoder.h"
#include "media/page_audio.h"
#include "media/page_clips.h"
#include "platform/engine/world_view.h"

#include <algorithm>
#include <emscripten.h>

namespace folio::media {

PageAudio& PageAudio::Instance() {
    static PageAudio audio;
    return audio;
}

void PageAudio::Start(AudioEngine::Clock c) {
    if (engine)
        return;
    clock = c;
    // The page decoded every clip already: nothing waits on a thread (there are none).
    engine = std::make_unique<AudioEngine>(AudioEngine::kDefaultRate, clock, ClipCache::Mode::Now);
    engine->Clips().onError = [this](const std::string& file, const std::string& why) {
        if (onError)
            onError(file + ": " + why);
    };
}

void PageAudio::AfterFrame(const WorldView& view) {
    if (!engine)
        return;
    engine->Sync(view);
    if (clock == AudioEngine::Clock::Engine)
        engine->RenderUntil(view.Time(), recorded);
}

const float* PageAudio::Pull(int frames) {
    if (frames <= 0)
        return nullptr;
    pulled.resize(size_t(frames) * kMixChannels);
    if (engine)
        engine->Pull(pulled.data(), frames);
    else
        std::fill(pulled.begin(), pulled.end(), 0.0f);
    return pulled.data();
}

namespace {

// Planar channels (an AudioBuffer's) into the mixer's stereo: mono on both sides, further
// channels left out.
Pcm Interleave(const float* planar, int frames, int channels, int rate) {
    Pcm pcm;
    pcm.rate = rate;
    pcm.samples.resize(size_t(frames) * kMixChannels);
    const float* left = planar;
    const float* right = channels > 1 ? planar + frames : planar;
    for (int i = 0; i < frames; ++i) {
        pcm.samples[2 * size_t(i)] = left[i];
        pcm.samples[2 * size_t(i) + 1] = right[i];
    }
    return pcm;
}

} // namespace

} // namespace folio::media

using folio::media::DecodedByPage;

extern "C" {

// A clip the page decoded: `channels` planes of `frames` floats each, at `rate`. 0: kept;
// 1: refused, and the file then fails as a damaged clip does on the desktop.
EMSCRIPTEN_KEEPALIVE int folio_audio_clip(const char* file, const float* planar, int frames,
                                          int channels, int rate) {
    using namespace folio::media;
    std::string why;
    if (!CheckAudioFormat(rate, channels, why)) {
    } else if (rate != AudioEngine::kDefaultRate) {
        why = "decoded at " + std::to_string(rate) + " Hz, the mixer runs at " +
              std::to_string(AudioEngine::kDefaultRate) + " Hz";
    } else if (frames <= 0 || !planar) {
        why = "no audio in it";
    } else if (frames > kMaxClipSeconds * rate) {
        why = "longer than " + std::to_string(int(kMaxClipSeconds)) + " s";
    }
    if (!why.empty()) {
        DecodedByPage().Fail(file, why);
        return 1;
    }
    DecodedByPage().Keep(file, Interleave(planar, frames, channels, rate));
    return 0;
}

// The browser could not decode `file`: `why` is what the mixer reports when it is played.
EMSCRIPTEN_KEEPALIVE void folio_audio_clip_failed(const char* file, const char* why) {
    DecodedByPage().Fail(file, why && *why ? why : "the browser cannot decode it");
}

// The reader's tap started the page's output (engineClock 0), or a test records the mix by the
// book's time (1). Returns the mixer's rate, which the output must run at.
EMSCRIPTEN_KEEPALIVE int folio_audio_start(int engineClock) {
    using folio::media::AudioEngine;
    folio::media::PageAudio::Instance().Start(engineClock ? AudioEngine::Clock::Engine
                                                          : AudioEngine::Clock::Device);
    return AudioEngine::kDefaultRate;
}

EMSCRIPTEN_KEEPALIVE const float* folio_audio_pull(int frames) {
    return folio::media::PageAudio::Instance().Pull(frames);
}

EMSCRIPTEN_KEEPALIVE const float* folio_audio_recorded() {
    return folio::media::PageAudio::Instance().Recorded().data();
}

EMSCRIPTEN_KEEPALIVE int folio_audio_recorded_frames() {
    return int(folio::media::PageAudio::Instance().Recorded().size() / folio::media::kMixChannels);
}

} // extern "C"
