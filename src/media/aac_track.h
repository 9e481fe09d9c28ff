// The mixed sound as the AAC stream of a recording: the recorder adds it to its output before
// writing the header, feeds it every frame's samples, and finishes it before the trailer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;

namespace folio::media {

class AacTrack {
public:
    AacTrack() = default;
    ~AacTrack();
    AacTrack(const AacTrack&) = delete;
    AacTrack& operator=(const AacTrack&) = delete;

    bool Open(AVFormatContext* output, int rate, std::string& why);
    // Interleaved stereo float frames; whole AAC frames are encoded and written as they fill.
    bool Write(const float* stereo, size_t frames, std::string& why);
    // Encodes the rest (padded with silence) and drains the encoder.
    bool Finish(std::string& why);
    AVStream* Stream() const { return stream; }
    int64_t SamplesWritten() const { return samples; }

private:
    bool Encode(AVFrame* frame, std::string& why);

    AVFormatContext* output = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::vector<float> pending; // interleaved, less than one AAC frame
    int64_t samples = 0;        // frames handed in
    int64_t encoded = 0;        // frames sent to the encoder
};

} // namespace folio::media
