/*
 * Keeps the mixer's voices in step with the world. Sync asks for the clips first, then under the
 * lock starts, updates or restarts a voice for each playing source and video, notes its key in
 * `sounding`, and stops voices whose key was not noted. Samples leave through RenderUntil or Pull,
 * which take the same lock, so a render never meets a half-finished sync.
 */
#include "media/audio_engine.h"

#include "media/component_key.h"
#include "platform/engine/media.h"
#include "platform/engine/world_view.h"

#include <algorithm>
#include <cmath>

namespace folio::media {

AudioEngine::AudioEngine(int rate, Clock clock, std::optional<ClipCache::Mode> decoding)
    : rate(rate), clock(clock), mixer(rate),
      clips(rate, decoding.value_or(clock == Clock::Device ? ClipCache::Mode::InBackground
                                                           : ClipCache::Mode::Now)) {
    // clear() keeps the capacity, so up to 64 voices are noted without allocating while the lock
    // is held.
    sounding.reserve(64);
}

int64_t AudioEngine::SampleOf(double t) const {
    // Rounds to the nearest sample, so a product a hair under a whole number does not lose one;
    // 1/60 s at 48000 Hz is 800.
    return std::llround(t * rate);
}

void AudioEngine::Sync(const WorldView& view) {
    Preload(view); // decoding a new clip must not hold up the audio device's callback
    std::lock_guard guard(lock);
    int64_t now = clock == Clock::Engine ? SampleOf(view.Time()) : mixer.Cursor();
    sounding.clear();
    SyncSources(view, now);
    SyncVideos(view, now);
    mixer.StopUnless(
        [this](const VoicePlan& v) {
            return std::find(sounding.begin(), sounding.end(), v.key) != sounding.end();
        },
        now);
}

void AudioEngine::Preload(const WorldView& view) {
    for (const AudioSource* a : view.Live<AudioSource>())
        if (a->clip && !a->clip->file.empty() && a->IsPlaying())
            clips.Get(a->clip->file);
    for (const VideoPlayer* p : view.Live<VideoPlayer>())
        if (p->Clip() && !p->Clip()->file.empty() && p->IsPlaying())
            clips.Get(p->Clip()->file, ClipCache::Track::OfVideo);
}

void AudioEngine::SyncSources(const WorldView& view, int64_t now) {
    for (const AudioSource* a : view.Live<AudioSource>()) {
        if (!a->clip || a->clip->file.empty() || !a->IsPlaying())
            continue;
        uint64_t key = ComponentKey(*a);
        // A new play count means the source was started again, so the old voice is stopped and a
        // fresh one begins.
        uint64_t instance = uint64_t(a->PlayCount());
        const VoicePlan* v = mixer.Find(key);
        if (v && v->instance != instance) {
            mixer.StopAt(key, now);
            v = nullptr;
        }
        if (!v) {
            auto pcm = clips.Get(a->clip->file);
            // Without samples the key is not noted and nothing starts; the next Sync tries again.
            if (!pcm)
                continue;
            VoicePlan plan;
            plan.key = key;
            plan.instance = instance;
            plan.pcm = std::move(pcm);
            plan.start = clock == Clock::Engine ? SampleOf(a->StartedAt()) : now;
            plan.volume = a->volume;
            plan.pan = PanOf(a->Object());
            plan.loop = a->loop;
            mixer.Start(plan);
        } else {
            mixer.SetVolume(key, a->volume);
            mixer.SetPan(key, PanOf(a->Object()));
            mixer.SetLoop(key, a->loop);
        }
        sounding.push_back(key);
    }
}

void AudioEngine::SyncVideos(const WorldView& view, int64_t now) {
    for (const VideoPlayer* p : view.Live<VideoPlayer>()) {
        if (!p->Clip() || p->Clip()->file.empty() || !p->IsPlaying())
            continue;
        uint64_t key = ComponentKey(*p);
        const VoicePlan* v = mixer.Find(key);
        auto pcm = clips.Get(p->Clip()->file, ClipCache::Track::OfVideo);
        // Comparing the samples as well catches a voice whose clip no longer gives the same ones,
        // even within one generation.
        if (v && (v->instance != p->Generation() || v->pcm != pcm)) {
            mixer.StopAt(key, now);
            v = nullptr;
        }
        if (!v) {
            if (!pcm)
                continue;
            VoicePlan plan;
            plan.key = key;
            plan.instance = p->Generation();
            plan.pcm = std::move(pcm);
            // Places the clip's first sample in the past so that the sound meets the picture: at
            // sample 96000 with 0.5 s already shown, the start is 72000.
            plan.start = now - SampleOf(p->ClipTime());
            plan.pan = PanOf(p->Object());
            plan.loop = p->isLooping;
            mixer.Start(plan);
        } else {
            mixer.SetPan(key, PanOf(p->Object()));
            mixer.SetLoop(key, p->isLooping);
        }
        sounding.push_back(key);
    }
}

void AudioEngine::RenderUntil(double t, std::vector<float>& out) {
    std::lock_guard guard(lock);
    // Measured from the mixer's cursor to an absolute time, so rounding does not add up over
    // frames. A time at or before the cursor leaves `out` untouched.
    int64_t frames = SampleOf(t) - mixer.Cursor();
    if (frames <= 0)
        return;
    size_t at = out.size();
    out.resize(at + size_t(frames) * kMixChannels);
    mixer.Render(out.data() + at, int(frames));
}

void AudioEngine::Pull(float* out, int frames) {
    std::lock_guard guard(lock);
    mixer.Render(out, frames);
}

int AudioEngine::VoiceCount() {
    std::lock_guard guard(lock);
    return mixer.VoiceCount();
}

} // namespace folio::media
