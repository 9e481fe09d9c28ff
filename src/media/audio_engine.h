// Plays a world's sound: every playing AudioSource and the sound track of every playing
// VideoPlayer, synced from the world after each frame, mixed on demand.
//
// Engine clock (headless runs): a clip started at engine time T sounds from sample round(T·rate);
// RenderUntil(n·dt) after frame n gives exactly the samples of that frame.
// Device clock (`folio play`): a clip starts at the device's next sample after the sync; the audio
// device's callback calls Pull from its own thread.
#pragma once

#include "media/clip_cache.h"
#include "media/mixer.h"

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace folio {
class GameObject;
class WorldView;
} // namespace folio

namespace folio::media {

class AudioEngine {
public:
    enum class Clock { Engine, Device };
    static constexpr int kDefaultRate = 48000;

    // `decoding` defaults by the clock: in the background for the device, at once for the engine.
    explicit AudioEngine(int rate = kDefaultRate, Clock clock = Clock::Engine,
                         std::optional<ClipCache::Mode> decoding = std::nullopt);

    // Main thread, after each frame (and after the start scene is built).
    void Sync(const WorldView& view);
    // Engine clock: appends the stereo frames from the last render up to engine time `t`.
    void RenderUntil(double t, std::vector<float>& out);
    // Device clock: fills `frames` stereo frames; safe against Sync on another thread.
    void Pull(float* out, int frames);

    int Rate() const { return rate; }
    int64_t SampleOf(double t) const;
    ClipCache& Clips() { return clips; }
    int VoiceCount();

    // Where a sound's object is across the screen, -1 (left edge) .. 1 (right edge), for its
    // stereo placement; 0 for one not on screen. None: every sound centred.
    std::function<float(const GameObject&)> screenPan;

private:
    void Preload(const WorldView& view);
    void SyncSources(const WorldView& view, int64_t now);
    void SyncVideos(const WorldView& view, int64_t now);
    float PanOf(const GameObject& object) const { return screenPan ? screenPan(object) : 0.0f; }

    int rate;
    Clock clock;
    std::mutex lock;
    Mixer mixer;
    ClipCache clips;
    std::vector<uint64_t> sounding; // keys seen playing in this sync
};

} // namespace folio::media
