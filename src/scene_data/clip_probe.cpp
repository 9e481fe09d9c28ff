// Clip lengths from the files themselves: libsndfile for sound files, libavformat for the rest.
#include "scene_data/media_probe.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sndfile.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace folio::scene_data {

namespace {

constexpr double kMaxSeconds = 30 * 60; // the player refuses longer clips
constexpr int kMaxPacketsToFirstPicture = 1000;
constexpr double kTruncationSlack = 0.02; // seconds a header may overstate a compressed stream

std::string AvText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct Format {
    AVFormatContext* ctx = nullptr;
    ~Format() { avformat_close_input(&ctx); }
};

bool OpenAv(const std::filesystem::path& file, Format& f, std::string& why) {
    av_log_set_level(AV_LOG_FATAL); // faults are reported as `file: message` instead
    int err = avformat_open_input(&f.ctx, file.c_str(), nullptr, nullptr);
    if (err >= 0)
        err = avformat_find_stream_info(f.ctx, nullptr);
    if (err < 0) {
        why = "not a media file it can read (" + AvText(err) + ")";
        return false;
    }
    return true;
}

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
        if (avcodec_receive_frame(codec.get(), frame.get()) == 0)
            return true;
        if (flushed)
            break;
        int err = av_read_frame(ctx, packet.get());
        if (err < 0) {
            avcodec_send_packet(codec.get(), nullptr);
            flushed = true;
            continue;
        }
        if (packet->stream_index == stream)
            avcodec_send_packet(codec.get(), packet.get());
        av_packet_unref(packet.get());
    }
    if (avcodec_receive_frame(codec.get(), frame.get()) == 0)
        return true;
    why = "no picture of the video decodes";
    return false;
}

uint32_t Le32(const unsigned char* p) {
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// The bytes a RIFF/WAVE file's data chunk declares and the bytes it holds; libsndfile quietly
// plays what is there, but a cut-off download must be reported.
bool WavDataSizes(const std::filesystem::path& file, double& declared, double& present) {
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    uint64_t size = std::filesystem::file_size(file, ec);
    unsigned char h[12];
    if (ec || !in.read(reinterpret_cast<char*>(h), 12) || !std::equal(h, h + 4, "RIFF") ||
        !std::equal(h + 8, h + 12, "WAVE"))
        return false;
    uint64_t at = 12;
    for (int i = 0; i < 4096 && at + 8 <= size; ++i) {
        in.seekg(std::streamoff(at));
        if (!in.read(reinterpret_cast<char*>(h), 8))
            return false;
        uint32_t chunk = Le32(h + 4);
        if (std::equal(h, h + 4, "data")) {
            if (chunk == 0 || chunk == 0xFFFFFFFFu) // written as a stream: size unknown
                return false;
            declared = chunk;
            present = double(std::min<uint64_t>(chunk, size - (at + 8)));
            return true;
        }
        at += 8 + uint64_t(chunk) + (chunk & 1);
    }
    return false;
}

// 1 decoded, 0 not a sound file, -1 a sound file that is damaged.
int ProbeSoundFile(const std::filesystem::path& file, double& seconds, std::string& why) {
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    if (!f)
        return 0;
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> closer(f, sf_close);
    if (info.channels < 1 || info.channels > 16 || info.samplerate < 1) {
        why = "unsupported channel count or rate";
        return -1;
    }
    std::vector<float> scratch(size_t(4096) * info.channels);
    double frames = 0, limit = kMaxSeconds * info.samplerate;
    for (sf_count_t got; (got = sf_readf_float(f, scratch.data(), 4096)) > 0;) {
        frames += double(got);
        if (frames > limit) {
            why = "longer than " + std::to_string(int(kMaxSeconds)) + " s";
            return -1;
        }
    }
    if (sf_error(f) != SF_ERR_NO_ERROR) {
        why = std::string("damaged audio: ") + sf_strerror(f);
        return -1;
    }
    double claimed = info.frames > 0 && info.frames < SF_COUNT_MAX ? double(info.frames) : 0;
    if (double declared = 0, present = 0; WavDataSizes(file, declared, present) && present > 0)
        claimed = std::round(frames * declared / present);
    if (claimed - frames > kTruncationSlack * info.samplerate) {
        why = "truncated audio: " + std::to_string(int64_t(frames)) + " of " +
              std::to_string(int64_t(claimed)) + " frames decode";
        return -1;
    }
    if (frames == 0) {
        why = "no audio in it";
        return -1;
    }
    seconds = frames / info.samplerate;
    return 1;
}

} // namespace

bool ProbeAudioLength(const std::filesystem::path& file, double& seconds, std::string& why) {
    int sound = ProbeSoundFile(file, seconds, why);
    if (sound != 0)
        return sound > 0;
    Format f;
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
    if (!(seconds > 0) || seconds > kMaxSeconds) {
        why = "audio without a usable duration";
        return false;
    }
    return true;
}

bool ProbeVideoLength(const std::filesystem::path& file, double& seconds, std::string& why) {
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

} // namespace folio::scene_data
