/*
 * Encodes a numbered test video with the FFmpeg libraries, optionally with a sine tone as its
 * sound. The container is set up first, then the encoders and their streams, then the header, the
 * pictures, the sound and the trailer. Streams need their parameters before the header is written,
 * and the trailer needs both encoders flushed. An Output carries the container, encoders and
 * reusable packet through these steps, and pictures and sound both reach the file through Drain.
 */
#include "video_fixture.h"

#include <cmath>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace folio::test {

namespace {

// Owns what the writer allocates, so an early return at any step releases whatever exists by then.
// Members not reached yet are still null, which the FFmpeg free functions accept.
struct Output {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* vs = nullptr;
    AVStream* as = nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    ~Output() {
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        // The file handle hangs off the format context, so it has to be closed before that context
        // is freed.
        if (fmt && !(fmt->oformat->flags & AVFMT_NOFILE))
            avio_closep(&fmt->pb);
        avformat_free_context(fmt);
    }
};

// Sends one frame and writes the packets that are ready, which may be none while the encoder holds
// frames back. A null frame starts the flush: the loop then runs until the encoder has given up
// its last packet.
bool Drain(Output& o, AVCodecContext* c, AVStream* st, AVFrame* f) {
    if (avcodec_send_frame(c, f) < 0)
        return false;
    while (avcodec_receive_packet(c, o.pkt) == 0) {
        // Encoder ticks and stream ticks can differ, because writing the header may change the
        // stream's time base. Picture 3 at 10 fps has pts 3 in tenths of a second and becomes 300
        // in a stream that counts milliseconds.
        av_packet_rescale_ts(o.pkt, c->time_base, st->time_base);
        o.pkt->stream_index = st->index;
        // This call takes over the packet's data and leaves the packet blank, so the same packet
        // can be used for the next receive.
        if (av_interleaved_write_frame(o.fmt, o.pkt) < 0)
            return false;
    }
    return true;
}

// Allocates the encoder and its stream but does not open it; the caller fills in format and rates
// and then calls avcodec_open2. The global header flag has to be set here, before opening, for
// containers that keep codec headers outside the packets.
AVCodecContext* OpenEncoder(Output& o, const AVCodec* codec, AVStream*& st) {
    AVCodecContext* c = avcodec_alloc_context3(codec);
    st = avformat_new_stream(o.fmt, nullptr);
    if (o.fmt->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return c;
}

// Writes a tone as long as the pictures, in whole encoder frames, with silence after the end. With
// 20 pictures at 10 fps the total is 96000 samples; frames of 1024 make 94 of them, so the last
// 256 samples are zero.
bool WriteAudio(Output& o, const VideoPlan& plan) {
    double seconds = double(plan.frames) / plan.fps;
    int rate = 48000;
    int total = int(seconds * rate);
    for (int at = 0; at < total;) {
        // A frame_size of 0 means the encoder takes any length, so 960 samples (20 ms) are used.
        int n = o.audio->frame_size > 0 ? o.audio->frame_size : 960;
        AVFrame* f = o.frame;
        // The encoder may still hold the previous buffer. Dropping our reference and allocating
        // afresh avoids writing over it.
        av_frame_unref(f);
        f->format = o.audio->sample_fmt;
        av_channel_layout_copy(&f->ch_layout, &o.audio->ch_layout);
        f->sample_rate = rate;
        f->nb_samples = n;
        if (av_frame_get_buffer(f, 0) < 0)
            return false;
        for (int i = 0; i < n; ++i) {
            float v = at + i < total
                          ? 0.4f * float(std::sin(2 * M_PI * plan.toneHz * (at + i) / rate))
                          : 0.0f;
            // The sample format is planar, so each channel has its own array instead of
            // interleaved samples.
            for (int ch = 0; ch < 2; ++ch)
                reinterpret_cast<float*>(f->data[ch])[i] = v;
        }
        f->pts = at;
        at += n;
        if (!Drain(o, o.audio, o.as, f))
            return false;
    }
    return Drain(o, o.audio, o.as, nullptr);
}

} // namespace

// Inverts red = 16 + 8k. Rounding absorbs coding errors of less than 4: a red of 42 gives 3.25 and
// so picture 3.
int NumberOf(int red) {
    return int(std::lround((red - 16) / 8.0));
}

bool WriteNumberedVideo(const std::filesystem::path& file, const VideoPlan& plan,
                        std::string& why) {
    av_log_set_level(AV_LOG_ERROR);
    std::filesystem::create_directories(file.parent_path());
    Output o;
    // With no format given, the container is chosen from the file name's extension.
    if (avformat_alloc_output_context2(&o.fmt, nullptr, nullptr, file.c_str()) < 0 || !o.fmt) {
        why = "no container for " + file.string();
        return false;
    }
    const AVCodec* vcodec = avcodec_find_encoder_by_name(plan.codec.c_str());
    if (!vcodec) {
        why = "no encoder " + plan.codec;
        return false;
    }
    o.video = OpenEncoder(o, vcodec, o.vs);
    o.video->width = plan.width;
    o.video->height = plan.height;
    o.video->time_base = {1, plan.fps};
    o.video->framerate = {plan.fps, 1};
    o.video->pix_fmt = AV_PIX_FMT_YUV420P;
    o.video->gop_size = 4;
    // Without B-frames the packets come out in display order.
    o.video->max_b_frames = 0;
    o.video->thread_count = 1;
    if (plan.codec == "libx264")
        av_opt_set(o.video->priv_data, "preset", "ultrafast", 0);
    else { // the flat numbered colours must survive the coder
        o.video->bit_rate = 4000000;
        o.video->qmin = 0;
        o.video->qmax = 4;
    }
    if (avcodec_open2(o.video, vcodec, nullptr) < 0) {
        why = "cannot open the video encoder";
        return false;
    }
    // Copied only after opening, since that is when the encoder fills in its codec headers.
    avcodec_parameters_from_context(o.vs->codecpar, o.video);
    o.vs->time_base = o.video->time_base;
    o.vs->avg_frame_rate = o.video->framerate;
    if (plan.toneHz > 0) {
        bool webm = plan.codec == "libvpx";
        const AVCodec* acodec = avcodec_find_encoder_by_name(webm ? "libopus" : "aac");
        if (!acodec) {
            why = "no audio encoder";
            return false;
        }
        o.audio = OpenEncoder(o, acodec, o.as);
        o.audio->sample_rate = 48000;
        o.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&o.audio->ch_layout, &stereo);
        o.audio->bit_rate = 128000;
        o.audio->time_base = {1, 48000};
        if (avcodec_open2(o.audio, acodec, nullptr) < 0) {
            why = "cannot open the audio encoder";
            return false;
        }
        avcodec_parameters_from_context(o.as->codecpar, o.audio);
        o.as->time_base = o.audio->time_base;
    }
    if (avio_open(&o.fmt->pb, file.c_str(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(o.fmt, nullptr) < 0) {
        why = "cannot write " + file.string();
        return false;
    }
    // A frame apart from o.frame, which WriteAudio uses; hold frees it on each return path.
    AVFrame* f = av_frame_alloc();
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> hold(f, [](AVFrame* p) { av_frame_free(&p); });
    f->format = AV_PIX_FMT_YUV420P;
    f->width = plan.width;
    f->height = plan.height;
    if (av_frame_get_buffer(f, 0) < 0)
        return false;
    for (int k = 0; k < plan.frames; ++k) {
        // The encoder may still refer to the last picture's buffer; this makes a private copy if
        // so, before the planes are overwritten.
        av_frame_make_writable(f);
        // Flat colour (r, 0, 0) in BT.601 limited range.
        double r = 16 + 8 * k;
        // For k = 3, r is 40, giving y = 26, u = 122 and v = 146. Red fits in a byte up to k = 29,
        // where it is 248.
        int y = int(std::lround(16 + 0.257 * r)), u = int(std::lround(128 - 0.148 * r)),
            v = int(std::lround(128 + 0.439 * r));
        // Rows are linesize bytes apart, which can be more than the width because of padding.
        for (int row = 0; row < plan.height; ++row)
            std::fill_n(f->data[0] + row * f->linesize[0], plan.width, uint8_t(y));
        if (plan.textured)
            for (int row = 0; row < plan.height; ++row)
                for (int col = 0; col < plan.width; ++col) {
                    // Replaces the flat luma with a pattern that shifts with k, plus 0 to 15 of
                    // noise from the hash's top four bits. Unsigned arithmetic lets the products
                    // wrap without undefined behaviour.
                    unsigned h = unsigned(col + 3 * k) * 2654435761u ^ unsigned(row) * 40503u;
                    f->data[0][row * f->linesize[0] + col] =
                        uint8_t(((col + 4 * k) ^ (row - 2 * k)) + (h >> 28));
                }
        // In 4:2:0 each chroma plane has half the width and half the height: 32x24 for a 64x48
        // picture.
        for (int row = 0; row < plan.height / 2; ++row) {
            std::fill_n(f->data[1] + row * f->linesize[1], plan.width / 2, uint8_t(u));
            std::fill_n(f->data[2] + row * f->linesize[2], plan.width / 2, uint8_t(v));
        }
        f->pts = k;
        if (!Drain(o, o.video, o.vs, f)) {
            why = "video encoding failed";
            return false;
        }
    }
    if (!Drain(o, o.video, o.vs, nullptr) || (o.audio && !WriteAudio(o, plan))) {
        why = "encoding failed";
        return false;
    }
    // Writes out packets still queued for interleaving and completes the container's index.
    if (av_write_trailer(o.fmt) < 0) {
        why = "cannot finish " + file.string();
        return false;
    }
    return true;
}

} // namespace folio::test
