#include "tracking/one_euro_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace folio::tracking {
namespace {

constexpr double kDefaultStep = 1.0 / 30;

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
    // At 0.5 and 30 fps: half a pixel of jitter is roughly halved, and the lag behind a fast
    // pan stays near a third of a pixel (it tends to 1 / (2 pi beta)).
    p.minCutoff = 0.2 + 1.6 * (1 - s);
    p.beta = 0.1 + 0.8 * (1 - s);
    p.derivativeCutoff = 1.5;
    return p;
}

OneEuroFilter::OneEuroFilter(OneEuroParams params) : params_(params) {}

void OneEuroFilter::Reset() {
    primed_ = false;
}

const std::vector<double>& OneEuroFilter::Filter(const std::vector<double>& values, double time) {
    if (!params_.enabled || !primed_ || values.size() != value_.size()) {
        value_ = values;
        speed_.assign(values.size(), 0);
        lastTime_ = time;
        primed_ = true;
        return value_;
    }
    double dt = time - lastTime_;
    if (!(dt > 1e-6)) {
        dt = kDefaultStep;
    }
    lastTime_ = time;
    const double ad = Alpha(params_.derivativeCutoff, dt);
    // Root mean square over the values: the shared motion counts in full, independent noise
    // of each value only in part.
    double square = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double raw = (values[i] - value_[i]) / dt;
        speed_[i] += ad * (raw - speed_[i]);
        square += speed_[i] * speed_[i];
    }
    const double speed = std::sqrt(square / static_cast<double>(values.size()));
    const double a = Alpha(params_.minCutoff + params_.beta * speed, dt);
    for (std::size_t i = 0; i < values.size(); ++i) {
        value_[i] += a * (values[i] - value_[i]);
    }
    return value_;
}

} // namespace folio::tracking
