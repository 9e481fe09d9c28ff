/*
 * Synthesises sounds sample by sample: a generator takes a zeroed buffer from Silence, fills it
 * from the time t = i / kRate and returns it. Steady tones compute their sines straight from t,
 * while gliding ones add up a phase. The noise sounds pass a seeded generator through one-pole
 * filters whose state carries over, so their samples must be made in order.
 */
#include "demo_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace folio::demo {

namespace {

constexpr int kRate = 16000;
constexpr double kTwoPi = 2 * std::numbers::pi;

// The length is cut to whole samples, so 0.9 s gives 14400; seconds must not be negative.
Sound Silence(double seconds) {
    Sound s;
    s.sampleRate = kRate;
    s.samples.assign(static_cast<size_t>(seconds * kRate), 0.0f);
    return s;
}

// Short linear ramps at both ends keep the tones free of clicks.
double Edges(double t, double seconds, double ramp = 0.01) {
    // The smallest term wins: with a 0.01 s ramp, t = 0.005 gives 0.5. Past either end the result
    // turns negative, so t must stay within 0 to seconds.
    return std::min({1.0, t / ramp, (seconds - t) / ramp});
}

// A tiny deterministic noise source: the same seed gives the same file on every machine.
struct Noise {
    uint32_t state;
    float Next() {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly and land in -1 up to, but not including, 1.
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }
};

} // namespace

Sound Bell(double baseHz, double seconds) {
    Sound s = Silence(seconds);
    const double ratios[] = {1.0, 2.01, 2.76, 4.07};
    const double gains[] = {0.5, 0.25, 0.15, 0.08};
    for (size_t i = 0; i < s.samples.size(); ++i) {
        double t = static_cast<double>(i) / kRate, v = 0;
        for (int p = 0; p < 4; ++p)
            v += gains[p] * std::exp(-t * (3.0 + p * 1.5)) *
                 std::sin(kTwoPi * baseHz * ratios[p] * t);
        s.samples[i] = static_cast<float>(v * Edges(t, seconds, 0.003));
    }
    return s;
}

Sound Chirp(double fromHz, double toHz, double seconds) {
    Sound s = Silence(seconds);
    double phase = 0;
    for (size_t i = 0; i < s.samples.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double hz = fromHz + (toHz - fromHz) * t / seconds;
        // Summing the phase keeps the pitch true. With sin(kTwoPi * hz * t) a glide from 400 to
        // 800 Hz would end at 1200.
        phase += kTwoPi * hz / kRate;
        s.samples[i] = static_cast<float>(0.6 * std::sin(phase) * Edges(t, seconds, 0.03));
    }
    return s;
}

Sound GullCry() {
    Sound s = Silence(0.9);
    double phase = 0;
    for (size_t i = 0; i < s.samples.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // Splits the 0.9 s into two cries; the level is zero where they meet, which hides the jump
        // in pitch back to 1800 Hz.
        double local = std::fmod(t, 0.45);
        double hz = 1800 - 900 * local / 0.45 + 40 * std::sin(kTwoPi * 28 * t);
        phase += kTwoPi * hz / kRate;
        double level = Edges(local, 0.45, 0.04);
        s.samples[i] =
            static_cast<float>(0.5 * level * (std::sin(phase) + 0.3 * std::sin(2 * phase)));
    }
    return s;
}

Sound Horn(double seconds) {
    Sound s = Silence(seconds);
    for (size_t i = 0; i < s.samples.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double swell = std::sin(std::numbers::pi * t / seconds);
        double v = std::sin(kTwoPi * 110 * t) + 0.7 * std::sin(kTwoPi * 111.5 * t) +
                   0.4 * std::sin(kTwoPi * 165 * t);
        s.samples[i] = static_cast<float>(0.3 * swell * v);
    }
    return s;
}

Sound Surf(double seconds, unsigned seed) {
    Sound s = Silence(seconds);
    Noise noise{seed};
    double low = 0;
    for (size_t i = 0; i < s.samples.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        low += 0.08 * (noise.Next() - low); // a one-pole low-pass: a hiss becomes a roar
        double swell = 0.5 - 0.5 * std::cos(kTwoPi * t / seconds);
        s.samples[i] = static_cast<float>(1.6 * low * swell);
    }
    return s;
}

// Two noises, each through its own one-pole filters: the sea a low roar that swells twice per
// loop, the wind a band higher up that gusts once. The loop's last second is faded into its first,
// so the bed loops without a seam.
Sound Ambience(double seconds, unsigned seed) {
    const double fade = 1.0;
    Sound s = Silence(seconds + fade);
    Noise sea{seed}, wind{seed * 7 + 1};
    double seaLow = 0, windLow = 0, windLower = 0;
    for (size_t i = 0; i < s.samples.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        seaLow += 0.03 * (sea.Next() - seaLow);
        windLow += 0.25 * (wind.Next() - windLow);
        // Subtracting this slower filter from windLow leaves the band between the two.
        windLower += 0.05 * (windLow - windLower);
        double swell = 0.55 + 0.45 * std::sin(kTwoPi * 2 * t / seconds);
        double gust = 0.6 + 0.4 * std::sin(kTwoPi * t / seconds + 1.0);
        s.samples[i] =
            static_cast<float>(2.2 * seaLow * swell + 0.5 * (windLow - windLower) * gust);
    }
    const size_t loop = static_cast<size_t>(seconds * kRate), overlap = s.samples.size() - loop;
    for (size_t i = 0; i < overlap; ++i) {
        double a = static_cast<double>(i) / overlap;
        // At i = 0 this is purely the sample that follows the loop's end, so the wrap is
        // continuous; by the end of the overlap it is nearly the loop's own start. The resize must
        // come after, since it drops the tail read here.
        s.samples[i] = static_cast<float>(a * s.samples[i] + (1 - a) * s.samples[loop + i]);
    }
    s.samples.resize(loop);
    return s;
}

Sound Drum() {
    Sound s = Silence(0.5);
    double phase = 0;
    for (size_t i = 0; i < s.samples.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // The pitch falls from 180 Hz toward 60; after 0.05 s it is about 104.
        phase += kTwoPi * (60 + 120 * std::exp(-t * 20)) / kRate;
        s.samples[i] =
            static_cast<float>(0.9 * std::exp(-t * 7) * std::sin(phase) * Edges(t, 0.5, 0.002));
    }
    return s;
}

} // namespace folio::demo
