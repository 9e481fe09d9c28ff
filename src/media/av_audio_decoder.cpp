/*
 * Decodes the audio track of a media file through AvInput and resamples it to the mixer's stereo
 * form. The stream's declared format is checked before decoding, and the first frame's own format
 * again before it sets up the resampler. `why` must be empty on entry, because the loop's end is
 * judged by it.
 */
#include "media/audio_decoder.h"
#include "media/av_input.h"
#include "media/resampler.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace folio::media {

namespace {
// Frees the frame on every return path.
struct FrameBox {
    AVFrame* f = av_frame_alloc();
    ~FrameBox() { av_frame_free(&f); }
};

bool OpenFor(const AVFrame& f, int rate, Resampler& resampler, std::string& why) {
    return CheckAudioFormat(f.sample_rate, f.ch_layout.nb_channels, why) &&
           resampler.Open(f.sample_rate, f.ch_layout, f.format, rate, why);
}
} // namespace

bool DecodeAvAudio(const std::string& file, int rate, Pcm& out, std::string& why) {
    AvInput in;
    if (!in.Open(file, AVMEDIA_TYPE_AUDIO, why))
        return false;
    if (!CheckAudioFormat(in.codec->sample_rate, in.codec->ch_layout.nb_channels, why))
        return false;
    Resampler resampler;
    FrameBox frame;
    out.rate = rate;
    out.samples.clear();
    // Counts output floats, not source frames: 1800 s at 48 kHz in stereo is 172800000.
    double maxSamples = kMaxClipSeconds * rate * kMixChannels;
    bool opened = false;
    while (in.Next(frame.f, why)) {
        // The resampler takes the first frame's own form; a stream whose frames change it is
        // refused, since the resampler would read planes that are not there.
        if (!opened) {
            if (!OpenFor(*frame.f, rate, resampler, why))
                return false;
            opened = true;
        } else if (!resampler.Takes(*frame.f)) {
            why = "damaged audio: its sample format changes within the stream";
            return false;
        }
        // Planar audio with more than 8 channels has planes that only extended_data reaches, and
        // up to 16 channels are accepted.
        if (!resampler.Convert(frame.f->extended_data, frame.f->nb_samples, out.samples)) {
            why = "cannot convert its samples";
            return false;
        }
        av_frame_unref(frame.f);
        if (double(out.samples.size()) > maxSamples) {
            why = "longer than " + std::to_string(int(kMaxClipSeconds)) + " s";
            return false;
        }
    }
    // Next returns false both at the end and on damage; only damage sets `why`.
    if (!why.empty())
        return false;
    if (!opened) {
        // ClipCache recognises a silent video by the opening words "no audio", so keep them.
        why = "no audio in it";
        return false;
    }
    // Collects the samples the resampler still holds back.
    if (!resampler.Flush(out.samples)) {
        why = "cannot convert its samples";
        return false;
    }
    if (out.samples.empty()) {
        why = "no audio in it";
        return false;
    }
    return true;
}

} // namespace folio::media
