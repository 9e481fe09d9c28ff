// The clip probe's FFmpeg side, built as a module that is loaded only when a clip needs it:
// FFmpeg's libraries take longer to load than a whole `folio check` of a book should.
#include "scene_data/av_probe_module.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

constexpr double kMaxSeconds = 30 * 60; // the player refuses longer clips
// Counts packets of all streams, not just the video's, so a file with much audio ahead of its
// first picture uses up the allowance sooner.
constexpr int kMaxPacketsToFirstPicture = 1000;

std::string AvText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Closes the input on every way out of a probe. avformat_close_input accepts a null context, which
// is what remains after a failed open. Pass it by reference, as a copy would close the same
// context twice.
struct Format {
    AVFormatContext* ctx = nullptr;
    ~Format() { avformat_close_input(&ctx); }
};

// The log level and the allocation cap are settings of the whole library, not of this one file.
// The cap is 256 MiB for a single allocation.
bool OpenAv(const char* file, Format& f, std::string& why) {
    av_log_set_level(AV_LOG_FATAL); // faults are reported as `file: message` instead
    // A box or header may claim any size; the demuxer would reserve it before reading.
    av_max_alloc(size_t(256) << 20);
    int err = avformat_open_input(&f.ctx, file, nullptr, nullptr);
    if (err >= 0)
        err = avformat_find_stream_info(f.ctx, nullptr);
    if (err < 0) {
        why = "not a media file it can read (" + AvText(err) + ")";
        return false;
    }
    return true;
}

// A stream counts its duration in its own time base: 270000 at 1/90000 is 3 seconds. Failing that,
// the container's duration is used, in AV_TIME_BASE units. 0 means unknown, and both probes refuse
// it.
double StreamSeconds(const AVFormatContext* ctx, const AVStream* st) {
    if (st->duration > 0 && st->duration != AV_NOPTS_VALUE)
        return double(st->duration) * av_q2d(st->time_base);
    if (ctx->duration > 0)
        return double(ctx->duration) / AV_TIME_BASE;
    return 0;
}

// Decodes the stream's first picture: a file whose pictures do not decode is reported at load.
bool FirstPictureDecodes(AVFormatContext* ctx, int stream, const AVCodec* decoder,
                         std::string& why) {
    // FFmpeg's free functions take the address of a pointer, hence the small lambdas. Holding all
    // three this way releases them on each return below.
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> codec(
        avcodec_alloc_context3(decoder), [](AVCodecContext* c) { avcodec_free_context(&c); });
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                          [](AVPacket* p) { av_packet_free(&p); });
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                       [](AVFrame* f) { av_frame_free(&f); });
    if (!codec || !packet || !frame ||
        avcodec_parameters_to_context(codec.get(), ctx->streams[stream]->codecpar) < 0 ||
        avcodec_open2(codec.get(), decoder, nullptr) < 0) {
        why = "cannot start the video decoder";
        return false;
    }
    bool flushed = false;
    for (int i = 0; i < kMaxPacketsToFirstPicture; ++i) {
        // Asks for a picture before feeding more, since a decoder may need several packets before
        // it gives one.
        if (avcodec_receive_frame(codec.get(), frame.get()) == 0)
            return true;
        if (flushed)
            break;
        int err = av_read_frame(ctx, packet.get());
        if (err < 0) {
            // A null packet starts draining, which makes the decoder give up pictures it was
            // holding back. The next turn of the loop collects one or stops.
            avcodec_send_packet(codec.get(), nullptr);
            flushed = true;
            continue;
        }
        if (packet->stream_index == stream)
            avcodec_send_packet(codec.get(), packet.get());
        // av_read_frame hands over a new reference each time, so packets of other streams must be
        // released as well.
        av_packet_unref(packet.get());
    }
    // If the loop ends on its packet limit, the last packet sent has not been followed by a
    // receive, so one more try is due.
    if (avcodec_receive_frame(codec.get(), frame.get()) == 0)
        return true;
    why = "no picture of the video decodes";
    return false;
}

bool ProbeAudio(const char* file, double& seconds, std::string& why) {
    Format f;
    // Replaces the reason OpenAv gave with one worded for audio.
    if (!OpenAv(file, f, why)) {
        why = "not an audio file it can decode";
        return false;
    }
    const AVCodec* decoder = nullptr;
    int s = av_find_best_stream(f.ctx, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (s < 0 || !decoder) {
        why = "no audio stream it can decode";
        return false;
    }
    seconds = StreamSeconds(f.ctx, f.ctx->streams[s]);
    // Written as !(seconds > 0) so that NaN is refused too. Exactly 1800 seconds still passes.
    if (!(seconds > 0) || seconds > kMaxSeconds) {
        why = "audio without a usable duration";
        return false;
    }
    return true;
}

bool ProbeVideo(const char* file, double& seconds, std::string& why) {
    Format f;
    if (!OpenAv(file, f, why))
        return false;
    const AVCodec* decoder = nullptr;
    int s = av_find_best_stream(f.ctx, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (s < 0 || !decoder) {
        why = "no video stream it can decode";
        return false;
    }
    const AVStream* st = f.ctx->streams[s];
    // An unknown rate is 0/0, which av_q2d turns into NaN. The fps > 0 test below is then false
    // and the duration is used instead. With both known, 240 frames at 24 per second give 10
    // seconds.
    double fps = av_q2d(st->avg_frame_rate);
    if (st->nb_frames > 0 && fps > 0)
        seconds = double(st->nb_frames) / fps;
    else
        seconds = StreamSeconds(f.ctx, st);
    if (!(seconds > 0) || !std::isfinite(seconds)) {
        why = "video without a frame count or duration";
        return false;
    }
    return FirstPictureDecodes(f.ctx, s, decoder, why);
}

// Cuts the reason to fit with its terminator: a whySize of 8 leaves 7 characters of text. On
// success, or with a size of 0, the buffer is not touched.
int Answer(bool ok, const std::string& text, char* why, size_t whySize) {
    if (!ok && whySize > 0) {
        size_t n = std::min(text.size(), whySize - 1);
        std::memcpy(why, text.data(), n);
        why[n] = '\0';
    }
    return ok ? 1 : 0;
}

} // namespace

// Answer takes text by reference, so it sees what the probe wrote whatever order the arguments are
// evaluated in. Taking it by value could copy it while still empty.
extern "C" int FolioProbeAudio(const char* file, double* seconds, char* why, size_t whySize) {
    std::string text;
    return Answer(ProbeAudio(file, *seconds, text), text, why, whySize);
}

extern "C" int FolioProbeVideo(const char* file, double* seconds, char* why, size_t whySize) {
    std::string text;
    return Answer(ProbeVideo(file, *seconds, text), text, why, whySize);
}
