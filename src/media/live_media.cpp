/*
 * Joins a world to sound on the device clock and videos decoded ahead; each AfterFrame syncs the
 * videos first, then the sound.
 */
#include "media/live_media.h"

#include "media/error_route.h"
#include "platform/engine/world.h"
#include "platform/engine/world_view.h"

namespace folio::media {

LiveMedia::LiveMedia(World& world)
    : world(world), audio(AudioEngine::kDefaultRate, AudioEngine::Clock::Device),
      video(VideoStream::Mode::Ahead) {
    RouteErrors(audio, video, onError);
}

void LiveMedia::AfterFrame() {
    video.Sync(world);
    audio.Sync(WorldView(world));
}

} // namespace folio::media
