/*
 * Turns interleaved stereo floats into AAC packets and writes them to a muxer it does not own.
 * Open prepares the encoder, its stream and one reusable frame. Write gathers input of any length
 * in `pending` until an encoder frame is full, and Finish sends what is left. Both pass their
 * frames through Encode, which moves finished packets on to the muxer.
 */
#include "media/aac_track.h"

#include "media/av_input.h"
#include "media/pcm.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace folio::media {

// The stream is not freed here because it belongs to the format context. The three calls accept
// null, so an Open that stopped half way is cleaned up too.
AacTrack::~AacTrack() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
}

bool AacTrack::Open(AVFormatContext* out, int rate, std::string& why) {
    output = out;
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac) {
        why = "no AAC encoder";
        return false;
    }
    codec = avcodec_alloc_context3(aac);
    stream = avformat_new_stream(out, nullptr);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!codec || !stream || !frame || !packet) {
        why = "out of memory";
        return false;
    }
    codec->sample_rate = rate;
    codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&codec->ch_layout, &stereo);
    codec->bit_rate = 160000;
    codec->time_base = {1, rate};
    // Containers such as MP4 keep the codec setup in their header instead of in the packets. The
    // flag has to be set before the encoder opens.
    if (out->oformat->flags & AVFMT_GLOBALHEADER)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int err = avcodec_open2(codec, aac, nullptr);
    if (err < 0 || (err = avcodec_parameters_from_context(stream->codecpar, codec)) < 0) {
        why = "cannot start the AAC encoder: " + AvError(err);
        return false;
    }
    // Only a proposal: the muxer may choose another time base when it writes the header, so Encode
    // rescales each packet.
    stream->time_base = codec->time_base;
    frame->format = codec->sample_fmt;
    frame->nb_samples = codec->frame_size;
    frame->sample_rate = rate;
    av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
    if ((err = av_frame_get_buffer(frame, 0)) < 0) {
        why = "out of memory";
        return false;
    }
    pending.reserve(size_t(codec->frame_size) * kMixChannels);
    return true;
}

// Sends one frame, or null to start draining, then takes packets until the encoder wants more
// input (EAGAIN) or is empty (EOF). Both are success, and a frame may well yield no packet yet.
bool AacTrack::Encode(AVFrame* f, std::string& why) {
    int err = avcodec_send_frame(codec, f);
    while (err >= 0) {
        err = avcodec_receive_packet(codec, packet);
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return true;
        if (err < 0)
            break;
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // Takes over the packet's data and leaves it blank, so the same packet can be filled
        // again.
        err = av_interleaved_write_frame(output, packet);
    }
    why = "AAC encoding failed: " + AvError(err);
    return false;
}

bool AacTrack::Write(const float* stereo, size_t frames, std::string& why) {
    if (!codec) {
        why = "the AAC track is not open";
        return false;
    }
    samples += int64_t(frames);
    const size_t size = size_t(codec->frame_size);
    while (frames > 0) {
        // With 1024-frame AAC frames and calls of 800, the first call leaves 800 pending; the
        // second takes 224, encodes, and leaves 576.
        size_t take = std::min(frames, size - pending.size() / kMixChannels);
        pending.insert(pending.end(), stereo, stereo + take * kMixChannels);
        stereo += take * kMixChannels;
        frames -= take;
        if (pending.size() / kMixChannels < size)
            break;
        // The encoder may still hold a reference to the last buffer; this gives the frame its own
        // before it is overwritten.
        if (av_frame_make_writable(frame) < 0) {
            why = "out of memory";
            return false;
        }
        auto* l = reinterpret_cast<float*>(frame->data[0]);
        auto* r = reinterpret_cast<float*>(frame->data[1]);
        for (size_t i = 0; i < size; ++i) {
            l[i] = pending[2 * i];
            r[i] = pending[2 * i + 1];
        }
        pending.clear();
        frame->nb_samples = int(size);
        // The time base is 1/rate, so pts counts samples: 0, 1024, 2048 and so on for 1024-sample
        // frames.
        frame->pts = encoded;
        encoded += int64_t(size);
        if (!Encode(frame, why))
            return false;
    }
    return true;
}

// Call once, after the last Write: a drained encoder takes no more frames.
bool AacTrack::Finish(std::string& why) {
    if (!codec)
        return true;
    if (!pending.empty()) {
        // The last frame may be short (the encoder allows it), so the track ends where the mix
        // does; otherwise it is padded with silence.
        size_t have = pending.size() / kMixChannels;
        bool small = codec->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
        // With 300 of 1024 frames left, this sends either 300 or 1024 of which 724 are silent.
        size_t size = small ? have : size_t(codec->frame_size);
        if (av_frame_make_writable(frame) < 0) {
            why = "out of memory";
            return false;
        }
        auto* l = reinterpret_cast<float*>(frame->data[0]);
        auto* r = reinterpret_cast<float*>(frame->data[1]);
        for (size_t i = 0; i < size; ++i) {
            l[i] = i < have ? pending[2 * i] : 0.0f;
            r[i] = i < have ? pending[2 * i + 1] : 0.0f;
        }
        pending.clear();
        frame->nb_samples = int(size);
        frame->pts = encoded;
        encoded += int64_t(size);
        if (!Encode(frame, why))
            return false;
    }
    return Encode(nullptr, why);
}

} // namespace folio::media
