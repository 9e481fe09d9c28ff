// The mixer: voices placed at absolute sample positions, summed, limited. One thread at a time;
// the owner locks around it when an audio device pulls from another thread.
#pragma once

#include "media/limiter.h"
#include "media/pcm.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace folio::media {

constexpr double kStopFadeSeconds = 0.005;
// The mix's ceiling, -1.5 dBFS: room for the overshoot between samples and the encoder's, so that
// a film's true peak stays at or below -1 dBTP.
constexpr float kMixCeiling = 0.84f;

// Equal-power stereo placement: `pan` -1 (left) .. 0 (centre) .. 1 (right). The centre keeps both
// channels at unity and the power of the two stays the same wherever a sound is placed, so a
// film's loudness does not move with its sounds.
struct PanGains {
    float left = 1, right = 1;
};
PanGains PanLaw(float pan);

struct VoicePlan {
    uint64_t key = 0;      // who plays it: a source's handle
    uint64_t instance = 0; // which play of that source
    std::shared_ptr<const Pcm> pcm;
    int64_t start = 0; // absolute sample of the clip's first frame (may lie in the past)
    float volume = 1;
    float pan = 0;
    bool loop = false;
};

class Mixer {
public:
    explicit Mixer(int rate, int voiceCapacity = 64);

    int Rate() const { return rate; }
    int64_t Cursor() const { return cursor; } // the next sample Render writes

    void Start(const VoicePlan& plan);
    // The voice of `key` (any instance), if one sounds.
    const VoicePlan* Find(uint64_t key) const;
    void SetVolume(uint64_t key, float volume);
    void SetLoop(uint64_t key, bool loop);
    void SetPan(uint64_t key, float pan);
    // Fades the voice out from `sample` on (kept if it is already fading).
    void StopAt(uint64_t key, int64_t sample);
    int VoiceCount() const { return int(voices.size()); }

    // Visits the voices for a sweep: `keep` returns false for those to fade out at `sample`.
    template <class F> void StopUnless(F&& keep, int64_t sample) {
        for (auto& v : voices)
            if (v.stop == kNever && !keep(v.plan))
                v.stop = sample;
    }

    // Writes `frames` stereo frames from the cursor on and advances it.
    void Render(float* out, int frames);

private:
    static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
    struct Voice {
        VoicePlan plan;
        int64_t stop = kNever;
        float gain = 1; // the volume reached so far: changes ramp over one render
        float pan = 0;  // likewise, the placement
    };
    bool Mix(Voice& v, float* out, int frames);

    int rate;
    int64_t cursor = 0;
    int64_t fadeFrames;
    std::vector<Voice> voices;
    Limiter limiter;
};

} // namespace folio::media
