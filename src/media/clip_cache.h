// Decoded clips by file, decoded once on first use; a file that fails is remembered as silent.
// In the background mode (real-time runs) a new file decodes on its own thread and reads as not
// there yet until it is done, so a long clip never stalls a frame or the audio device.
#pragma once

#include "media/pcm.h"

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace folio::media {

class ClipCache {
public:
    // A video's sound track is optional: a video without one is silent, not an error.
    enum class Track { OfAudio, OfVideo };
    enum class Mode { Now, InBackground };
    explicit ClipCache(int rate, Mode mode = Mode::Now) : rate(rate), mode(mode) {}

    // Null for a file that does not decode (or, in the background, is not decoded yet);
    // `onError` hears about a failure once, on the calling thread.
    std::shared_ptr<const Pcm> Get(const std::string& file, Track track = Track::OfAudio);
    std::function<void(const std::string& file, const std::string& why)> onError;

private:
    using Key = std::pair<std::string, Track>;
    struct Result {
        std::shared_ptr<const Pcm> pcm;
        std::string why;
    };
    Result Decode(const Key& key) const;
    std::shared_ptr<const Pcm> Keep(const Key& key, Result r);

    int rate;
    Mode mode;
    std::map<Key, std::shared_ptr<const Pcm>> clips;
    std::map<Key, std::future<Result>> decoding;
};

} // namespace folio::media
