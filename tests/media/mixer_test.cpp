// The mixer: where voices sound, how they add up, loop, fade out and never exceed full scale.
#include "media/mixer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace folio::media {
namespace {

// Feeds the mixer small synthetic clips and compares the rendered samples with values worked out
// by hand. Clips and output are interleaved stereo, so frame s lies at 2s and 2s + 1. A voice's
// start and stop are sample positions on the mixer's own timeline, which advances with each Render
// call. Tests therefore schedule voices first and render afterwards, except where a late start or
// a move between renders is the point.
constexpr int kRate = 48000;

std::shared_ptr<const Pcm> Constant(float value, size_t frames) {
    auto p = std::make_shared<Pcm>();
    p->rate = kRate;
    p->samples.assign(frames * 2, value);
    return p;
}

std::shared_ptr<const Pcm> Ramp(size_t frames) {
    auto p = std::make_shared<Pcm>();
    p->rate = kRate;
    // Values rise strictly and never reach zero: 100 frames run from 0.5/101 to 50/101. A voice
    // that is off by one frame, or silent, therefore differs from the expected sample.
    for (size_t i = 0; i < frames; ++i)
        p->samples.insert(p->samples.end(), 2, float(i + 1) / float(frames + 1) * 0.5f);
    return p;
}

// Renders `total` frames in uneven chunks, as a run's frames or a device's callbacks come.
std::vector<float> RenderAll(Mixer& m, int total) {
    std::vector<float> out(size_t(total) * 2);
    const int chunks[] = {1, 333, 800, 17, 512};
    int at = 0;
    for (int i = 0; at < total; ++i) {
        // The last chunk is cut to fit. For 4000 frames, two rounds of 1663 give 3326, then 1 and
        // 333 give 3660, and the 800 becomes 340.
        int n = std::min(chunks[i % 5], total - at);
        m.Render(out.data() + size_t(at) * 2, n);
        at += n;
    }
    return out;
}

// Leaves volume and pan at their defaults; `key` is what StopAt and SetPan later use to name the
// voice.
VoicePlan Voice(uint64_t key, std::shared_ptr<const Pcm> pcm, int64_t start, bool loop = false) {
    VoicePlan v;
    v.key = key;
    v.pcm = std::move(pcm);
    v.start = start;
    v.loop = loop;
    return v;
}

TEST(MediaMixer, VoiceSoundsFromItsStartSampleWhateverTheChunks) {
    Mixer m(kRate);
    auto pcm = Ramp(2000);
    // The voice covers samples 1000 to 2999. Both ends fall inside a chunk (334 to 1133 and 2814
    // to 3325), so starting or ending only on chunk borders would fail.
    m.Start(Voice(1, pcm, 1000));
    auto out = RenderAll(m, 4000);
    for (int s = 0; s < 4000; ++s) {
        float want = s >= 1000 && s < 3000 ? pcm->samples[size_t(s - 1000) * 2] : 0.0f;
        ASSERT_EQ(out[size_t(s) * 2], want) << "sample " << s;
        ASSERT_EQ(out[size_t(s) * 2 + 1], want) << "sample " << s;
    }
    EXPECT_EQ(m.VoiceCount(), 0); // a voice that ended is dropped
}

TEST(MediaMixer, VoiceStartedInThePastPlaysFromItsMiddle) {
    Mixer m(kRate);
    auto pcm = Ramp(2000);
    std::vector<float> skip(200 * 2);
    // Moves the timeline to 200. A voice that started at 100 is then 100 frames into its clip,
    // hence index 100 * 2 below.
    m.Render(skip.data(), 200);
    m.Start(Voice(1, pcm, 100));
    std::vector<float> out(10 * 2);
    m.Render(out.data(), 10);
    EXPECT_EQ(out[0], pcm->samples[100 * 2]);
}

TEST(MediaMixer, OverlappingVoicesAddUpAndVolumeScales) {
    Mixer m(kRate);
    m.Start(Voice(1, Constant(0.25f, 1000), 0));
    VoicePlan half = Voice(2, Constant(0.5f, 1000), 500);
    half.volume = 0.5f;
    m.Start(half);
    auto out = RenderAll(m, 2000);
    // At 200 only the first voice sounds; at 700 both do, 0.25 + 0.5 × 0.5 = 0.5; at 1200 the
    // first has ended; at 1600 the second, which ended at 1500, has too.
    EXPECT_FLOAT_EQ(out[200 * 2], 0.25f);
    EXPECT_FLOAT_EQ(out[700 * 2], 0.5f);
    EXPECT_FLOAT_EQ(out[1200 * 2], 0.25f);
    EXPECT_EQ(out[1600 * 2], 0.0f);
}

TEST(MediaMixer, LoopWrapsAroundTheClip) {
    Mixer m(kRate);
    auto pcm = Ramp(100);
    m.Start(Voice(1, pcm, 10, true));
    auto out = RenderAll(m, 1000);
    for (int s = 10; s < 1000; ++s)
        ASSERT_EQ(out[size_t(s) * 2], pcm->samples[size_t((s - 10) % 100) * 2]) << s;
    // A looping voice has no end of its own, so it is still held after almost ten rounds.
    EXPECT_EQ(m.VoiceCount(), 1);
}

TEST(MediaMixer, StopFadesToSilenceWithoutAStep) {
    Mixer m(kRate);
    m.Start(Voice(1, Constant(0.5f, 10000), 0));
    const int64_t stop = 1234;
    m.StopAt(1, stop);
    m.StopAt(1, stop + 500); // a later stop does not move the fade
    auto out = RenderAll(m, 3000);
    const int64_t fade = std::llround(kStopFadeSeconds * kRate);
    EXPECT_FLOAT_EQ(out[size_t(stop - 1) * 2], 0.5f);
    float largestStep = 0;
    // Starts at 1 because the voice begins at full level on sample 0, and that onset is not part
    // of the fade.
    for (size_t s = 1; s < 3000; ++s)
        largestStep = std::max(largestStep, std::fabs(out[s * 2] - out[(s - 1) * 2]));
    // Falling from 0.5 to 0 in `fade` equal steps gives 0.5 / fade each; a steeper curve or a
    // sudden cut exceeds it.
    EXPECT_LE(largestStep, 0.5f / float(fade) + 1e-6f);
    for (int64_t s = stop + fade; s < 3000; ++s)
        ASSERT_EQ(out[size_t(s) * 2], 0.0f) << s;
    EXPECT_EQ(m.VoiceCount(), 0);
}

TEST(MediaMixer, ManyLoudVoicesAreLimitedNeverWrapped) {
    Mixer m(kRate);
    auto pcm = std::make_shared<Pcm>();
    pcm->rate = kRate;
    for (int i = 0; i < 4800; ++i)
        pcm->samples.insert(pcm->samples.end(), 2, 0.9f * float(std::sin(i * 0.05)));
    // Separate keys make 32 voices of one shared clip, whose plain sum would peak near 32 × 0.9 =
    // 28.8.
    for (uint64_t k = 0; k < 32; ++k)
        m.Start(Voice(k, pcm, 0));
    auto out = RenderAll(m, 4800);
    for (int s = 0; s < 4800; ++s) {
        float sum = 32 * pcm->samples[size_t(s) * 2];
        float v = out[size_t(s) * 2];
        ASSERT_LE(std::fabs(v), kMixCeiling + 1e-6f) << s;
        // The product is negative only if output and plain sum have opposite signs, as wrapping
        // would cause; a zero sample passes.
        ASSERT_GE(v * sum, 0.0f) << "sign flipped at " << s;
    }
}

// Equal power: the two channels' power is the centre's wherever a sound is placed, each channel
// follows a quarter of a sine, and placement past an edge stays at the edge.
TEST(MediaMixer, PanLawKeepsPowerAndCentreAtUnity) {
    const float r2 = std::sqrt(2.0f);
    const struct {
        float pan, left, right;
    } cases[] = {
        {0, 1, 1},
        {-1, r2, 0},
        {1, 0, r2},
        {-0.5f, r2 * std::cos(0.125f * 3.14159265f), r2 * std::sin(0.125f * 3.14159265f)},
        {0.5f, r2 * std::cos(0.375f * 3.14159265f), r2 * std::sin(0.375f * 3.14159265f)},
        {-3, r2, 0},
        {2, 0, r2},
    };
    // For pan -0.5 the angle is an eighth of π: the gains are about 1.307 and 0.541, and their
    // squares add up to 2.
    for (const auto& c : cases) {
        PanGains g = PanLaw(c.pan);
        EXPECT_NEAR(g.left, c.left, 1e-6f) << "pan " << c.pan;
        EXPECT_NEAR(g.right, c.right, 1e-6f) << "pan " << c.pan;
        EXPECT_NEAR(g.left * g.left + g.right * g.right, 2.0f, 1e-5f) << "pan " << c.pan;
    }
    EXPECT_EQ(PanLaw(0).left, 1.0f); // a centred sound is exactly as it was
    EXPECT_EQ(PanLaw(0).right, 1.0f);
}

// A placed voice sounds on its side; moving it ramps the channels over one render, no step.
TEST(MediaMixer, PannedVoiceMovesWithoutAStep) {
    Mixer m(kRate);
    VoicePlan left = Voice(1, Constant(0.25f, 10000), 0);
    // Set in the plan before Start, so the voice is fully left from the start, without a ramp from
    // the centre.
    left.pan = -1;
    m.Start(left);
    std::vector<float> out(1000 * 2);
    m.Render(out.data(), 1000);
    EXPECT_NEAR(out[500 * 2], 0.25f * std::sqrt(2.0f), 1e-6f);
    EXPECT_NEAR(out[500 * 2 + 1], 0.0f, 1e-6f);
    m.SetPan(1, 1);
    m.Render(out.data(), 1000);
    float largestStep = 0;
    for (size_t s = 1; s < 1000; ++s)
        for (size_t ch = 0; ch < 2; ++ch)
            largestStep = std::max(largestStep, std::fabs(out[s * 2 + ch] - out[(s - 1) * 2 + ch]));
    // The left channel goes from 0.25 × √2 to 0 over 1000 frames, which have 999 steps between
    // them, about 0.00035 each.
    EXPECT_LE(largestStep, 0.25f * std::sqrt(2.0f) / 999 + 1e-6f);
    EXPECT_NEAR(out[999 * 2], 0.0f, 1e-3f);
    // The ramp's last frame was allowed 1e-3; the next render must hold the new place to within
    // 1e-6.
    m.Render(out.data(), 10);
    EXPECT_NEAR(out[0], 0.0f, 1e-6f);
    EXPECT_NEAR(out[1], 0.25f * std::sqrt(2.0f), 1e-6f);
}

} // namespace
} // namespace folio::media
