#include "media/live_media.h"

#include "platform/engine/world.h"
#include "platform/engine/world_view.h"

namespace folio::media {

LiveMedia::LiveMedia(World& world)
    : world(world), audio(AudioEngine::kDefaultRate, AudioEngine::Clock::Device),
      video(VideoStream::Mode::Ahead) {
    audio.Clips().onError = [this](const std::string& file, const std::string& why) {
        if (onError)
            onError(file + ": " + why);
    };
    video.onError = [this](const std::string& line) {
        if (onError)
            onError(line);
    };
}

void LiveMedia::AfterFrame() {
    video.Sync(world);
    audio.Sync(WorldView(world));
}

} // namespace folio::media
