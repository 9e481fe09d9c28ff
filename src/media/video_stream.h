// The pictures of one play of a video, on a time that runs on across loops. Either decoded in
// the caller when a picture is asked for (headless runs: exact and repeatable), or ahead on a
// worker thread into a short queue, so that asking never waits for the decoder (`folio play`).
#pragma once

#include "media/video_decoder.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace folio::media {

class VideoStream {
public:
    enum class Mode { InCaller, Ahead };
    static constexpr int kQueue = 6;

    // `loopLength`: seconds one pass lasts, the clip's length.
    VideoStream(std::string file, double loopLength, bool loop, Mode mode);
    ~VideoStream();
    VideoStream(const VideoStream&) = delete;
    VideoStream& operator=(const VideoStream&) = delete;

    bool Start(std::string& why);
    // The last picture due at time `t` (null before the first is decoded); its `index` tells a
    // new picture from the one shown before. It stays valid until the next call.
    const VideoPicture* At(double t, uint64_t& index);
    void SetLoop(bool value) { loop = value; }
    // Set once decoding met damage: the stream shows what it decoded so far.
    std::string Error();

private:
    struct Picture {
        VideoPicture picture;
        uint64_t index = 0;
    };
    bool Produce(Picture& into);
    void Work();
    const VideoPicture* AtInCaller(double t, uint64_t& index);
    const VideoPicture* AtAhead(double t, uint64_t& index);

    std::string file;
    double loopLength;
    std::atomic<bool> loop;
    Mode mode;
    VideoDecoder decoder;
    double offset = 0; // start of the current pass
    uint64_t produced = 0;
    bool ended = false;

    std::unique_ptr<Picture> current, next; // shown, and the one after it (caller mode)
    bool haveNext = false;

    std::mutex lock; // ahead mode: the queue and the spare buffers
    std::condition_variable wake;
    std::deque<std::unique_ptr<Picture>> ready;
    std::vector<std::unique_ptr<Picture>> spare;
    bool stopping = false;
    std::string error;
    std::thread worker;
};

} // namespace folio::media
