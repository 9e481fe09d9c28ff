// Reads a video back with FFmpeg and prints what a player would see of its picture stream:
// `frames N rate A/B size WxH codec NAME`.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mp4_probe FILE\n");
        return 2;
    }
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, argv[1], nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
        std::fprintf(stderr, "%s: not a readable video\n", argv[1]);
        return 1;
    }
    int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0) {
        std::fprintf(stderr, "%s: no picture stream\n", argv[1]);
        return 1;
    }
    AVPacket* packet = av_packet_alloc();
    long frames = 0;
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == video)
            ++frames;
        av_packet_unref(packet);
    }
    AVStream* s = format->streams[video];
    std::printf("frames %ld rate %d/%d size %dx%d codec %s\n", frames, s->avg_frame_rate.num,
                s->avg_frame_rate.den, s->codecpar->width, s->codecpar->height,
                avcodec_get_name(s->codecpar->codec_id));
    av_packet_free(&packet);
    avformat_close_input(&format);
    return 0;
}
