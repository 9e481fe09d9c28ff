// One `file: message` stream for the failures of both engines, heard by the run that owns them.
#pragma once

#include "media/audio_engine.h"
#include "media/video_engine.h"

#include <functional>
#include <string>

namespace folio::media {

// `onError` is read when a failure comes, so it may be set after this.
inline void RouteErrors(AudioEngine& audio, VideoEngine& video,
                        const std::function<void(const std::string&)>& onError) {
    audio.Clips().onError = [&onError](const std::string& file, const std::string& why) {
        if (onError)
            onError(file + ": " + why);
    };
    video.onError = [&onError](const std::string& line) {
        if (onError)
            onError(line);
    };
}

} // namespace folio::media
