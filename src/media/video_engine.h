// Shows the world's videos: for each live VideoPlayer with a clip file, the picture at its clip
// time goes to the player's frame; the first decoded picture of a play makes it prepared.
#pragma once

#include "media/video_stream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace folio {
class World;
class VideoPlayer;
} // namespace folio

namespace folio::media {

class VideoEngine {
public:
    explicit VideoEngine(VideoStream::Mode mode = VideoStream::Mode::InCaller) : mode(mode) {}

    // Main thread, after each frame: the only place that writes to players (frames, preparedness).
    void Sync(World& world);
    // `file: message` for a video that fails while it plays; once per file.
    std::function<void(const std::string& line)> onError;

private:
    struct Player {
        uint64_t key = 0;
        std::string file; // the clip the stream shows: a new clip restarts it
        std::unique_ptr<VideoStream> stream;
        bool marked = false; // this play's first picture was reported
        bool failed = false;
        uint64_t shownIndex = 0;
        bool seen = false;
    };
    Player& StateOf(uint64_t key);
    void Update(VideoPlayer& p, Player& s, double now);
    bool Open(VideoPlayer& p, Player& s);
    void Report(const std::string& file, const std::string& why);

    VideoStream::Mode mode;
    std::vector<Player> players;
    std::vector<std::string> reported;
    uint64_t serial = 0;
};

} // namespace folio::media
