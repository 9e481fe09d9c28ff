// One stream of a media file opened with libavformat and its decoder from libavcodec.
#pragma once

#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;

namespace folio::media {

std::string AvError(int code);

class AvInput {
public:
    AvInput() = default;
    ~AvInput();
    AvInput(const AvInput&) = delete;
    AvInput& operator=(const AvInput&) = delete;

    // `mediaType` is an AVMediaType; false with `why` set when the file has no such stream.
    bool Open(const std::string& file, int mediaType, std::string& why, int threads = 1);
    // The next decoded frame of the stream into `frame`; false at the end or on damage (`why` set).
    bool Next(AVFrame* frame, std::string& why);
    // Back to the stream's start.
    bool Rewind();

    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    int stream = -1;

private:
    AVPacket* packet = nullptr;
    bool drained = false;
};

} // namespace folio::media
