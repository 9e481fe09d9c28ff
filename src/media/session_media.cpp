/*
 * Drives the video and audio engines once per frame and passes the mix on. Open comes first and
 * creates the WAV writer if a path is set; AfterFrame syncs both engines and renders up to the
 * world's time; Finish closes the file.
 */
#include "media/session_media.h"

#include "media/error_route.h"
#include "platform/engine/world.h"
#include "platform/engine/world_view.h"

namespace folio::media {

SessionMedia::SessionMedia(World& world, Options o)
    : world(world), options(std::move(o)), audio(options.rate, AudioEngine::Clock::Engine) {
    RouteErrors(audio, video, onError);
}

SessionMedia::~SessionMedia() = default;

bool SessionMedia::Open(std::string& error) {
    if (options.audioOut.empty())
        return true;
    wav = std::make_unique<WavWriter>();
    if (!wav->Open(options.audioOut, options.rate, error)) {
        error = options.audioOut + ": " + error;
        // Dropped so that Mixing() does not count a writer without a file.
        wav.reset();
        return false;
    }
    return true;
}

void SessionMedia::AfterFrame() {
    video.Sync(world);
    WorldView view(world);
    if (!Mixing())
        return;
    audio.Sync(view);
    frameSamples.clear();
    audio.RenderUntil(view.Time(), frameSamples);
    size_t frames = frameSamples.size() / kMixChannels;
    if (frames == 0)
        return;
    // The failure is kept for Finish; the sink still gets this frame's samples.
    if (wav && !wav->Write(frameSamples.data(), frames))
        writeFailed = true;
    if (audioSink)
        audioSink(frameSamples.data(), frames);
}

bool SessionMedia::Finish(std::string& error) {
    if (wav && (!wav->Close() || writeFailed)) {
        error = options.audioOut + ": could not write the whole file";
        return false;
    }
    return true;
}

} // namespace folio::media
