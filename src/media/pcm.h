// Decoded sound: interleaved float frames at one rate, the way the mixer reads it.
#pragma once

#include <cstddef>
#include <vector>

namespace folio::media {

constexpr int kMixChannels = 2;

struct Pcm {
    int rate = 0;
    std::vector<float> samples; // kMixChannels per frame
    size_t Frames() const { return samples.size() / kMixChannels; }
    double Seconds() const { return rate > 0 ? double(Frames()) / rate : 0; }
};

} // namespace folio::media
