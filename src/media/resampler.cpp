/*
 * Turns decoded sound into stereo float through libswresample. Open builds the context for one
 * rate, layout and format. Convert then appends to the caller's vector by way of Run, and Takes
 * tells whether a frame still matches what Open was given. Convert needs an Open that succeeded,
 * since it returns false while the context is null.
 */
#include "media/resampler.h"

#include "media/pcm.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace folio::media {

Resampler::~Resampler() {
    swr_free(&swr);
}

bool Resampler::Open(int in, const AVChannelLayout& inLayout, int format, int out,
                     std::string& why) {
    // Lets Open be called again. swr_free also nulls the pointer, so after a failed Open there is
    // no stale context left for Convert to use.
    swr_free(&swr);
    mono = inLayout.nb_channels == 1;
    AVChannelLayout outLayout = AV_CHANNEL_LAYOUT_STEREO;
    if (mono)
        av_channel_layout_copy(&outLayout, &inLayout);
    AVChannelLayout inCopy{};
    av_channel_layout_copy(&inCopy, &inLayout);
    int err = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_FLT, out, &inCopy,
                                  static_cast<AVSampleFormat>(format), in, 0, nullptr);
    av_channel_layout_uninit(&inCopy);
    if (err >= 0)
        err = swr_init(swr);
    if (err < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(err, text, sizeof text);
        why = std::string("cannot convert its samples: ") + text;
        swr_free(&swr);
        return false;
    }
    inRate = in;
    inChannels = inLayout.nb_channels;
    inFormat = format;
    outRate = out;
    return true;
}

bool Resampler::Takes(const AVFrame& frame) const {
    return frame.sample_rate == inRate && frame.ch_layout.nb_channels == inChannels &&
           frame.format == inFormat;
}

bool Resampler::Convert(const uint8_t* const* planes, int frames, std::vector<float>& out) {
    if (!swr)
        return false;
    if (!mono)
        return Run(planes, frames, out, kMixChannels);
    scratch.clear();
    if (!Run(planes, frames, scratch, 1))
        return false;
    for (float v : scratch)
        out.insert(out.end(), kMixChannels, v);
    return true;
}

bool Resampler::Run(const uint8_t* const* planes, int frames, std::vector<float>& out,
                    int channels) {
    // An upper bound that includes what the context still buffers. The vector grows by it and is
    // then cut back to what was written: with 200 floats present, room for 50 stereo frames makes
    // 300, and 48 converted frames leave 296.
    int room = swr_get_out_samples(swr, frames);
    if (room < 0)
        return false;
    size_t at = out.size();
    out.resize(at + size_t(room) * size_t(channels));
    auto* dst = reinterpret_cast<uint8_t*>(out.data() + at);
    // Null planes with 0 frames, as Flush passes them, make swresample drain its tail.
    int got = swr_convert(swr, &dst, room, const_cast<const uint8_t**>(planes), frames);
    if (got < 0) {
        out.resize(at);
        return false;
    }
    out.resize(at + size_t(got) * size_t(channels));
    return true;
}

} // namespace folio::media
