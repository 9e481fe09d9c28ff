// The One-Euro filter (Casiez et al. 2012): a low-pass whose cutoff rises with speed, so a still
// target stops jittering while a moving one is followed without visible lag. All values share
// one cutoff, so the corners of a target move together.
#pragma once

#include <vector>

namespace folio::tracking {

struct OneEuroParams {
    double minCutoff = 1.0;
    double beta = 0.3;
    double derivativeCutoff = 4.0;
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
    OneEuroParams params_;
    bool primed_ = false;
    double lastTime_ = 0;
    std::vector<double> value_;
    std::vector<double> speed_;
};

} // namespace folio::tracking
