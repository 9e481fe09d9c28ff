// A peak limiter on the stereo mix: below the ceiling samples pass unchanged; above it the gain
// drops at once (so no sample ever exceeds the ceiling) and recovers smoothly.
#pragma once

namespace folio::media {

class Limiter {
public:
    explicit Limiter(int rate, float ceiling = 0.98f, double releaseSeconds = 0.08);
    // Interleaved stereo, in place.
    void Process(float* samples, int frames);
    float Ceiling() const { return ceiling; }

private:
    float ceiling;
    float release; // per-frame factor on the gain's distance from 1
    float gain = 1;
};

} // namespace folio::media
