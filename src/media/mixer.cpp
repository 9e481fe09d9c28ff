/*
 * Sums stereo voices block by block and limits the sum. The setters and StopAt only write on the
 * voices of a key; the next Render carries this out, ramping volume and placement across its
 * frames. Every Mix in a Render reads the same cursor, which moves on once the voices are summed
 * and limited. A voice is dropped when Mix returns false.
 */
#include "media/mixer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace folio::media {

PanGains PanLaw(float pan) {
    if (pan == 0)
        return {}; // exactly unity, where the formula gives one less a rounding
    // Maps -1..1 onto a quarter turn, so the squares of the two gains add up to 2, as at the
    // centre: pan 1 gives pi/2, left about 0 and right about 1.414.
    const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1) * 0.25f * std::numbers::pi_v<float>;
    return {std::numbers::sqrt2_v<float> * std::cos(angle),
            std::numbers::sqrt2_v<float> * std::sin(angle)};
}

Mixer::Mixer(int rate, int voiceCapacity)
    : rate(rate), fadeFrames(std::max<int64_t>(1, std::llround(kStopFadeSeconds * rate))),
      limiter(rate, kMixCeiling) {
    voices.reserve(size_t(voiceCapacity));
}

void Mixer::Start(const VoicePlan& plan) {
    // Mix dereferences the clip and takes positions modulo its length, so a null or empty one must
    // not become a voice.
    if (!plan.pcm || plan.pcm->Frames() == 0)
        return;
    Voice v;
    v.plan = plan;
    v.gain = plan.volume;
    v.pan = plan.pan;
    voices.push_back(std::move(v));
}

const VoicePlan* Mixer::Find(uint64_t key) const {
    for (auto& v : voices)
        if (v.plan.key == key && v.stop == kNever)
            return &v.plan;
    return nullptr;
}

void Mixer::SetVolume(uint64_t key, float volume) {
    for (auto& v : voices)
        if (v.plan.key == key)
            v.plan.volume = volume;
}

void Mixer::SetLoop(uint64_t key, bool loop) {
    for (auto& v : voices)
        if (v.plan.key == key)
            v.plan.loop = loop;
}

void Mixer::SetPan(uint64_t key, float pan) {
    for (auto& v : voices)
        if (v.plan.key == key)
            v.plan.pan = pan;
}

void Mixer::StopAt(uint64_t key, int64_t sample) {
    for (auto& v : voices)
        if (v.plan.key == key && v.stop == kNever)
            v.stop = sample;
}

// Adds one voice into `out`; false once it has nothing more to play.
bool Mixer::Mix(Voice& v, float* out, int frames) {
    const Pcm& pcm = *v.plan.pcm;
    const int64_t length = int64_t(pcm.Frames());
    const float* data = pcm.samples.data();
    const float from = v.gain, to = std::clamp(v.plan.volume, 0.0f, 1.0f);
    const float step = frames > 0 ? (to - from) / float(frames) : 0;
    // The channels' gains ramp from the placement reached to the one asked, as the volume does.
    const PanGains side0 = PanLaw(v.pan), side1 = PanLaw(v.plan.pan);
    const float dl = frames > 0 ? (side1.left - side0.left) / float(frames) : 0;
    const float dr = frames > 0 ? (side1.right - side0.right) / float(frames) : 0;
    int64_t s = cursor;
    // Negative while the clip is still to come: cursor 1000 and start 1100 give -100, so 100
    // frames are skipped and the clip enters mid-block.
    int64_t pos = s - v.plan.start;
    if (v.plan.loop && pos >= length)
        pos %= length;
    for (int i = 0; i < frames; ++i, ++s, ++pos) {
        if (pos < 0)
            continue;
        if (pos >= length) {
            if (!v.plan.loop)
                return false;
            pos = 0;
        }
        float g = from + step * float(i);
        if (v.stop != kNever && s >= v.stop) {
            int64_t into = s - v.stop;
            if (into >= fadeFrames)
                return false;
            // With 240 fade frames the first is scaled by 239/240 and the last by 0.
            g *= 1.0f - float(into + 1) / float(fadeFrames);
        }
        out[2 * i] += data[2 * pos] * g * (side0.left + dl * float(i));
        out[2 * i + 1] += data[2 * pos + 1] * g * (side0.right + dr * float(i));
    }
    v.gain = to;
    v.pan = v.plan.pan;
    bool faded = v.stop != kNever && s >= v.stop + fadeFrames;
    return !faded && (v.plan.loop || pos < length);
}

void Mixer::Render(float* out, int frames) {
    std::fill(out, out + size_t(frames) * kMixChannels, 0.0f);
    size_t kept = 0;
    for (size_t i = 0; i < voices.size(); ++i) {
        if (Mix(voices[i], out, frames)) {
            // Moving a voice onto itself could empty its clip pointer.
            if (kept != i)
                voices[kept] = std::move(voices[i]);
            ++kept;
        }
    }
    voices.resize(kept);
    limiter.Process(out, frames);
    cursor += frames;
}

} // namespace folio::media
