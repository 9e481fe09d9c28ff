// Decoded clips by file, decoded once on first use; a file that fails is remembered as silent.
#pragma once

#include "media/pcm.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace folio::media {

class ClipCache {
public:
    // A video's sound track is optional: a video without one is silent, not an error.
    enum class Track { OfAudio, OfVideo };
    explicit ClipCache(int rate) : rate(rate) {}
    // Null for a file that does not decode; `onError` hears about it once.
    std::shared_ptr<const Pcm> Get(const std::string& file, Track track = Track::OfAudio);
    std::function<void(const std::string& file, const std::string& why)> onError;

private:
    int rate;
    std::map<std::pair<std::string, Track>, std::shared_ptr<const Pcm>> clips;
};

} // namespace folio::media
