// Pictures of a video file in order, converted to RGBA8 (libavformat, libavcodec, libswscale).
#pragma once

#include "media/av_input.h"

#include <cstdint>
#include <string>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace folio::media {

struct VideoPicture {
    double time = 0; // seconds from the stream's start
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // rows top first; width x height x 4 bytes and a little slack
};

class VideoDecoder {
public:
    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    bool Open(const std::string& file, std::string& why, int threads = 1);
    // The next picture into `out` (its buffer reused); false at the end (`why` empty) or on damage.
    bool Next(VideoPicture& out, std::string& why);
    bool Rewind();
    double FrameRate() const { return fps; }

private:
    AvInput in;
    AVFrame* frame = nullptr;
    SwsContext* sws = nullptr;
    double timeBase = 0;
    int64_t startPts = 0;
    double fps = 0;
    int64_t decoded = 0;
};

} // namespace folio::media
