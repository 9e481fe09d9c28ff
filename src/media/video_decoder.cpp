/*
 * Decodes a video picture by picture and converts each to RGBA. Open must succeed before Next; it
 * also reads the time base, start and frame rate from which Next works out each picture's time.
 * One AVFrame and one cached scaler serve the whole file, and Next lets go of the frame's data on
 * its way out once a picture was decoded.
 */
#include "media/video_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace folio::media {

namespace {
constexpr int kMaxSide = 4096;
// swscale's vector code may write a little past the last row of a picture whose width is not a
// multiple of its block: room for that beyond the pixels.
constexpr size_t kScaleSlack = 256;

bool SizeInRange(int w, int h, std::string& why) {
    if (w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide)
        return true;
    why = "picture of " + std::to_string(w) + "x" + std::to_string(h) + " pixels (sides at most " +
          std::to_string(kMaxSide) + ")";
    return false;
}
} // namespace

VideoDecoder::VideoDecoder() : frame(av_frame_alloc()) {}

VideoDecoder::~VideoDecoder() {
    sws_freeContext(sws);
    av_frame_free(&frame);
}

bool VideoDecoder::Open(const std::string& file, std::string& why, int threads) {
    if (!frame) {
        why = "out of memory";
        return false;
    }
    if (!in.Open(file, AVMEDIA_TYPE_VIDEO, why, threads))
        return false;
    const AVStream* st = in.format->streams[in.stream];
    timeBase = av_q2d(st->time_base);
    startPts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    fps = av_q2d(st->avg_frame_rate);
    // Written as a negation so that the NaN of a 0/0 rate also falls through to the second rate.
    if (!(fps > 0))
        fps = av_q2d(st->r_frame_rate);
    return SizeInRange(in.codec->width, in.codec->height, why);
}

bool VideoDecoder::Next(VideoPicture& out, std::string& why) {
    if (!in.Next(frame, why))
        return false;
    int w = frame->width, h = frame->height;
    // Checked for each picture, not just in Open, because the size can change within a stream and
    // the buffer below is sized from it.
    if (!SizeInRange(w, h, why)) {
        av_frame_unref(frame);
        return false;
    }
    sws = sws_getCachedContext(sws, w, h, static_cast<AVPixelFormat>(frame->format), w, h,
                               AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws) {
        av_frame_unref(frame);
        why = "cannot convert its pictures";
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.resize(size_t(w) * size_t(h) * 4 + kScaleSlack);
    uint8_t* dst[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
    int stride[4] = {w * 4, 0, 0, 0};
    sws_scale(sws, frame->data, frame->linesize, 0, h, dst, stride);
    // Times count from the stream's start: with a time base of 1/1000 and a start of 500, a
    // timestamp of 540 gives 0.04 s. A picture without a timestamp is placed by its number
    // instead: 50 decoded before it at 25 fps gives 2 s.
    int64_t pts = frame->best_effort_timestamp;
    if (pts != AV_NOPTS_VALUE)
        out.time = double(pts - startPts) * timeBase;
    else
        out.time = fps > 0 ? double(decoded) / fps : 0;
    ++decoded;
    av_frame_unref(frame);
    return true;
}

bool VideoDecoder::Rewind() {
    // Pictures timed by their number must start from 0 again on the new pass.
    decoded = 0;
    return in.Rewind();
}

} // namespace folio::media
