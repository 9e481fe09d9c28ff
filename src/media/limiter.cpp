#include "media/limiter.h"

#include <algorithm>
#include <cmath>

namespace folio::media {

Limiter::Limiter(int rate, float ceiling, double releaseSeconds)
    : ceiling(ceiling), release(float(std::exp(-1.0 / (releaseSeconds * rate)))) {}

void Limiter::Process(float* s, int frames) {
    for (int i = 0; i < frames; ++i, s += 2) {
        float peak = std::max(std::fabs(s[0]), std::fabs(s[1]));
        gain = 1 - (1 - gain) * release;
        if (peak * gain > ceiling)
            gain = ceiling / peak;
        if (gain < 1) {
            s[0] *= gain;
            s[1] *= gain;
        }
        // A NaN from a damaged voice would poison the gain for good.
        if (!std::isfinite(gain))
            gain = 1;
    }
}

} // namespace folio::media
