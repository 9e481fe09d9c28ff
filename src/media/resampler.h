// Converts any rate, channel layout and sample format to the mixer's stereo float at its rate.
// A mono file sounds at full level on both sides.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SwrContext;
struct AVChannelLayout;
struct AVFrame;

namespace folio::media {

class Resampler {
public:
    Resampler() = default;
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // `format` is an AVSampleFormat.
    bool Open(int inRate, const AVChannelLayout& inLayout, int format, int outRate,
              std::string& why);
    // Whether a decoded frame has the rate, channel count and sample format it was opened for.
    bool Takes(const AVFrame& frame) const;
    // Appends the converted frames of `frames` input frames (one pointer per plane).
    bool Convert(const uint8_t* const* planes, int frames, std::vector<float>& out);
    // Appends what the filter still holds at the end of the input.
    bool Flush(std::vector<float>& out) { return Convert(nullptr, 0, out); }

private:
    bool Run(const uint8_t* const* planes, int frames, std::vector<float>& out, int channels);

    SwrContext* swr = nullptr;
    bool mono = false; // converted as one channel, then copied to both: no pan-law drop
    std::vector<float> scratch;
    int inRate = 0;
    int inChannels = 0;
    int inFormat = -1;
    int outRate = 0;
};

} // namespace folio::media
