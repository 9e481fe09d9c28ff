// Writes drawn frames as an mp4: H.264 (libx264, veryfast) where the FFmpeg build has it, else
// MPEG-4 Part 2. Frames arrive as RGBA8, rows top first, one per frame time.
//
// Sound: an audio stream must be declared before the first frame (AddAudioStream), then its
// samples arrive interleaved as floats in -1..1 (AddAudio), in step with the frames; both are
// muxed into the one file by their timestamps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace folio::render {

class VideoRecorder {
public:
    // `framesPerSecond` may be fractional (1/dt); sides must be even. Null with `error`.
    static std::unique_ptr<VideoRecorder> Open(const std::string& file, int width, int height,
                                               double framesPerSecond, std::string& error);
    ~VideoRecorder();
    VideoRecorder(const VideoRecorder&) = delete;
    VideoRecorder& operator=(const VideoRecorder&) = delete;

    // The encoder in use ("libx264", "mpeg4").
    const std::string& Codec() const;

    // AAC at `sampleRate` with `channels` channels; only before the first frame.
    bool AddAudioStream(int sampleRate, int channels, std::string& error);
    // `frames` sample frames of `channels` interleaved floats each.
    bool AddAudio(const float* interleaved, size_t frames, std::string& error);

    bool AddFrame(const uint8_t* rgba, std::string& error);
    // Flushes the encoders and writes the index; the file is complete only after this.
    bool Finish(std::string& error);
    int64_t FrameCount() const;

private:
    struct State;
    explicit VideoRecorder(std::unique_ptr<State> s);
    std::unique_ptr<State> state;
};

} // namespace folio::render
