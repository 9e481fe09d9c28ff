#include "tracking/one_euro_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace folio::tracking {
namespace {

constexpr double kDefaultStep = 1.0 / 30;
// Weight of each frame in the running noise estimate: it follows the noise within a third of a
// second at 30 fps, so a target that comes to rest is calmed soon after.
constexpr double kNoiseWeight = 0.1;
// A jump or a sudden start is motion, not noise: one frame raises the estimate at most this many
// times its level (and past a floor of a thousandth of a pixel, so an estimate of zero can grow).
constexpr double kNoiseSpike = 9;
constexpr double kNoiseFloor = 1e-6;
// The first estimate is capped at a tenth of a pixel's spread: a target found while it still
// moves would otherwise take its deceleration for noise, and then creep to rest at the lowest
// cutoff. A noisier track raises the estimate within a few frames.
constexpr double kNoiseSeed = 0.01;

double Alpha(double cutoff, double dt) {
    const double tau = 1.0 / (2 * std::numbers::pi * cutoff);
    return 1.0 / (1.0 + tau / dt);
}

} // namespace

OneEuroParams SmoothingParams(double smoothing) {
    OneEuroParams p;
    if (smoothing <= 0) {
        p.enabled = false;
        return p;
    }
    const double s = std::min(smoothing, 1.0);
    // At 0.5 and 30 fps, still jitter falls to a third, and any motion clear of the noise
    // lifts the cutoff so steeply that the lag stays near 1 / (2 pi beta) = 0.005 px.
    p.minCutoff = 0.2 + 1.6 * (1 - s);
    p.beta = 4 + 56 * (1 - s);
    p.derivativeCutoff = 1.5;
    p.deadZone = 4;
    return p;
}

OneEuroFilter::OneEuroFilter(OneEuroParams params) : params_(params) {}

void OneEuroFilter::Reset() {
    primed_ = false;
}

// The speed the noise alone gives the filtered derivative, learned from `variance`, this step's
// estimate of the noise's variance.
double OneEuroFilter::NoiseSpeed(double variance, double dt, double derivativeAlpha) {
    if (steps_ == 2) {
        noiseVariance_ = std::min(variance, kNoiseSeed);
    } else if (steps_ > 2) {
        const double spike = kNoiseSpike * noiseVariance_ + kNoiseFloor;
        noiseVariance_ += kNoiseWeight * (std::min(variance, spike) - noiseVariance_);
    }
    // White noise of variance s^2, differenced and smoothed with weight a, has the standard
    // deviation a s sqrt(2 / (2 - a)).
    const double a = derivativeAlpha;
    return a * std::sqrt(noiseVariance_ * 2 / (2 - a)) / dt;
}

const std::vector<double>& OneEuroFilter::Filter(const std::vector<double>& values, double time) {
    if (!params_.enabled || !primed_ || values.size() != value_.size()) {
        value_ = values;
        lastRaw_ = values;
        speed_.assign(values.size(), 0);
        lastRawSpeed_.assign(values.size(), 0);
        noiseVariance_ = 0;
        steps_ = 0;
        lastTime_ = time;
        primed_ = true;
        return value_;
    }
    double dt = time - lastTime_;
    if (!(dt > 1e-6)) {
        dt = kDefaultStep;
    }
    lastTime_ = time;
    steps_ = std::min(steps_ + 1, 3); // only the first two steps are told apart
    const double ad = Alpha(params_.derivativeCutoff, dt);
    // The speed is the root mean square over the values: the shared motion counts in full,
    // independent noise of each value only in part. Second differences of the values (changes of
    // successive raw speeds times dt, so uneven frame times do not count as motion) are noise
    // alone while the motion is steady: their variance is six times the noise's.
    double square = 0, changeSquare = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double raw = (values[i] - lastRaw_[i]) / dt;
        speed_[i] += ad * (raw - speed_[i]);
        square += speed_[i] * speed_[i];
        const double change = (raw - lastRawSpeed_[i]) * dt;
        changeSquare += change * change;
        lastRawSpeed_[i] = raw;
        lastRaw_[i] = values[i];
    }
    const double n = static_cast<double>(values.size());
    double speed = std::sqrt(square / n);
    const double noiseSpeed = NoiseSpeed(changeSquare / (6.0 * n), dt, ad);
    if (params_.deadZone > 0) {
        speed = std::max(0.0, speed - params_.deadZone * noiseSpeed);
    }
    const double a = Alpha(params_.minCutoff + params_.beta * speed, dt);
    for (std::size_t i = 0; i < values.size(); ++i) {
        value_[i] += a * (values[i] - value_[i]);
    }
    return value_;
}

} // namespace folio::tracking
