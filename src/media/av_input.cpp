/*
 * Opens one stream of a media file and hands out its decoded frames. Open finds the stream and
 * starts its decoder, Next feeds packets until a frame comes out, and Rewind makes both ready to
 * start over. `drained` records that the file has run out and the decoder is giving up its last
 * frames. Open also sets FFmpeg's log level and allocation limit, which apply to the whole
 * process.
 */
#include "media/av_input.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace folio::media {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Each call accepts null, so an Open that failed part way is cleaned up as well.
AvInput::~AvInput() {
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
}

bool AvInput::Open(const std::string& file, int mediaType, std::string& why, int threads) {
    // Faults reach the user as `file: message` from here; FFmpeg's own lines would only repeat
    // them.
    av_log_set_level(AV_LOG_FATAL);
    // A box or header may claim any size; the demuxer would reserve it before reading.
    av_max_alloc(size_t(256) << 20);
    // On failure this frees the context and sets `format` to null.
    int err = avformat_open_input(&format, file.c_str(), nullptr, nullptr);
    if (err < 0) {
        why = "cannot open: " + AvError(err);
        return false;
    }
    if ((err = avformat_find_stream_info(format, nullptr)) < 0) {
        why = "cannot read its streams: " + AvError(err);
        return false;
    }
    const AVCodec* decoder = nullptr;
    stream = av_find_best_stream(format, static_cast<AVMediaType>(mediaType), -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) {
        // ClipCache matches the opening words "no audio" to treat a video without sound as silent.
        why = mediaType == AVMEDIA_TYPE_VIDEO ? "no video stream it can decode"
                                              : "no audio stream it can decode";
        return false;
    }
    codec = avcodec_alloc_context3(decoder);
    packet = av_packet_alloc();
    if (!codec || !packet) {
        why = "out of memory";
        return false;
    }
    // Carries over the setup data from the container, which many decoders need before they open.
    avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    codec->thread_count = threads;
    if ((err = avcodec_open2(codec, decoder, nullptr)) < 0) {
        why = "cannot start its decoder: " + AvError(err);
        return false;
    }
    return true;
}

// Asks the decoder first, since one packet can hold several frames, and feeds it only when it
// reports EAGAIN.
bool AvInput::Next(AVFrame* frame, std::string& why) {
    for (;;) {
        int err = avcodec_receive_frame(codec, frame);
        if (err == 0)
            return true;
        if (err == AVERROR_EOF)
            return false;
        if (err != AVERROR(EAGAIN)) {
            why = "damaged: " + AvError(err);
            return false;
        }
        if (drained)
            return false;
        for (;;) {
            err = av_read_frame(format, packet);
            if (err < 0) {
                // Any read error counts as the end. The null packet makes the decoder release the
                // frames it still holds.
                drained = true;
                avcodec_send_packet(codec, nullptr);
                break;
            }
            bool ours = packet->stream_index == stream;
            if (ours)
                err = avcodec_send_packet(codec, packet);
            // The decoder keeps its own reference, so the packet can be released at once. Packets
            // of other streams are dropped here and reading goes on.
            av_packet_unref(packet);
            if (ours) {
                // A damaged packet is skipped; decoding goes on with the next.
                if (err < 0 && err != AVERROR(EAGAIN) && err != AVERROR_INVALIDDATA) {
                    why = "damaged: " + AvError(err);
                    return false;
                }
                break;
            }
        }
    }
}

bool AvInput::Rewind() {
    if (av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(format, stream, INT64_MIN, 0, 0, 0) < 0)
        return false;
    // A drained decoder accepts packets again only after a flush, which also discards frames from
    // the old position.
    avcodec_flush_buffers(codec);
    drained = false;
    return true;
}

} // namespace folio::media
