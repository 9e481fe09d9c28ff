// Reads a recorded film back with FFmpeg as a player would: its picture stream (frames, rate,
// size) and its sound (rate, channels, loudest sample), one line each:
//   video h264 320x180 frames 90 rate 20/1
//   audio aac 48000 Hz 2 ch peak 0.41
// Exits 1 when a stream is missing or unreadable.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The loudest sample of a decoded frame, whatever its float or integer layout.
float Peak(const AVFrame& f) {
    auto format = static_cast<AVSampleFormat>(f.format);
    // A planar format keeps one plane per channel, each holding nb_samples values; an interleaved
    // one keeps a single plane with the channels mixed. For 1024 stereo samples that is 2 planes
    // of 1024 values or 1 plane of 2048, so both layouts visit the same 2048 values.
    bool planar = av_sample_fmt_is_planar(format);
    int channels = f.ch_layout.nb_channels;
    int planes = planar ? channels : 1;
    int count = planar ? f.nb_samples : f.nb_samples * channels;
    float peak = 0;
    for (int p = 0; p < planes; ++p) {
        for (int i = 0; i < count; ++i) {
            float v = 0;
            switch (format) {
            case AV_SAMPLE_FMT_FLT:
            case AV_SAMPLE_FMT_FLTP:
                // extended_data is used because the data array has a fixed number of pointers, too
                // few for planar sound with many channels.
                v = reinterpret_cast<const float*>(f.extended_data[p])[i];
                break;
            case AV_SAMPLE_FMT_S16:
            case AV_SAMPLE_FMT_S16P:
                // Dividing by 32768 puts integer samples on the float scale: -32768 becomes a peak
                // of 1.0 and 16384 becomes 0.5.
                v = reinterpret_cast<const int16_t*>(f.extended_data[p])[i] / 32768.0f;
                break;
            default:
                return -1;
            }
            peak = std::max(peak, std::fabs(v));
        }
    }
    return peak;
}

// Owns the four FFmpeg objects, so every return in main releases them. The free calls accept
// pointers that are still null, which covers an exit before the decoder exists. A copy would free
// the same objects twice.
struct Probe {
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    ~Probe() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }
};

// The stream's parameters must be copied before avcodec_open2, since they carry setup data the
// decoder may need. On failure a context already allocated stays in p for the destructor to free.
bool OpenAudio(Probe& p, int stream) {
    const AVCodecParameters* par = p.format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    p.decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    return p.decoder && avcodec_parameters_to_context(p.decoder, par) >= 0 &&
           avcodec_open2(p.decoder, codec, nullptr) >= 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: film_probe FILM.mp4\n");
        return 2;
    }
    const char* file = argv[1];
    Probe p;
    if (avformat_open_input(&p.format, file, nullptr, nullptr) < 0 ||
        avformat_find_stream_info(p.format, nullptr) < 0) {
        std::fprintf(stderr, "%s: not a readable film\n", file);
        return 1;
    }
    // Returns a stream index, or a negative error code when the film has no such stream.
    int video = av_find_best_stream(p.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    int audio = av_find_best_stream(p.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (video < 0 || audio < 0) {
        std::fprintf(stderr, "%s: no %s stream\n", file, video < 0 ? "picture" : "sound");
        return 1;
    }
    if (!OpenAudio(p, audio)) {
        std::fprintf(stderr, "%s: the sound stream cannot be decoded\n", file);
        return 1;
    }
    long frames = 0;
    float peak = 0;
    while (av_read_frame(p.format, p.packet) >= 0) {
        // Picture packets are counted without being decoded. A sound packet may yield no frame or
        // several, so the decoder is drained until it has none ready.
        if (p.packet->stream_index == video)
            ++frames;
        else if (p.packet->stream_index == audio && avcodec_send_packet(p.decoder, p.packet) >= 0)
            while (avcodec_receive_frame(p.decoder, p.frame) >= 0)
                peak = std::max(peak, Peak(*p.frame));
        // The packet is reused, so its data is released before the next read, whichever stream it
        // came from.
        av_packet_unref(p.packet);
    }
    const AVStream* v = p.format->streams[video];
    const AVCodecParameters* a = p.format->streams[audio]->codecpar;
    std::printf("video %s %dx%d frames %ld rate %d/%d\n", avcodec_get_name(v->codecpar->codec_id),
                v->codecpar->width, v->codecpar->height, frames, v->avg_frame_rate.num,
                v->avg_frame_rate.den);
    std::printf("audio %s %d Hz %d ch peak %.2f\n", avcodec_get_name(a->codec_id), a->sample_rate,
                a->ch_layout.nb_channels, double(peak));
    return 0;
}
