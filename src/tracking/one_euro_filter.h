// The One-Euro filter (Casiez et al. 2012): a low-pass whose cutoff rises with speed, so a still
// target stops jittering while a moving one is followed without visible lag. All values share
// one cutoff, so the corners of a target move together.
//
// Speed that the measurement noise alone can make does not raise the cutoff: the filter learns
// the noise from the values themselves and subtracts a few of its standard deviations from the
// speed. The cutoff can then rise steeply past that dead zone, so motion is followed almost at
// once however small the noise is, while noise never leaves the low cutoff.
#pragma once

#include <vector>

namespace folio::tracking {

struct OneEuroParams {
    double minCutoff = 1.0;
    double beta = 0.3;
    double derivativeCutoff = 4.0;
    // Standard deviations of the noise's own speed that count as standing still; 0 turns the
    // dead zone off.
    double deadZone = 0;
    bool enabled = true;
};

// Maps the book maker's smoothing strength (0 off .. 1 strongest) to filter parameters for
// values in pixels.
OneEuroParams SmoothingParams(double smoothing);

class OneEuroFilter {
public:
    OneEuroFilter() = default;
    explicit OneEuroFilter(OneEuroParams params);
    const std::vector<double>& Filter(const std::vector<double>& values, double time);
    void Reset();

private:
    double NoiseSpeed(double variance, double dt, double derivativeAlpha);

    OneEuroParams params_;
    bool primed_ = false;
    int steps_ = 0;
    double lastTime_ = 0;
    double noiseVariance_ = 0;
    std::vector<double> value_;
    std::vector<double> speed_;
    std::vector<double> lastRaw_;
    std::vector<double> lastRawSpeed_;
};

} // namespace folio::tracking
