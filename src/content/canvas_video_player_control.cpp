/*
 * Restarts the clip at each enable and lets the audio wait for OnPlayerPrepared. The sub-update
 * from the base class is started on enable and stopped on disable.
 */
#include "content/canvas_video_player_control.h"

namespace folio {

void CanvasVideoPlayerControl::OnCreate() {
    audioSource = GetComponent<AudioSource>();
    if (AudioSource* audio = audioSource.Get()) {
        // Clearing the flag prevents an automatic start, and Stop ends a playback already under
        // way.
        audio->playOnAwake = false;
        audio->Stop();
    }
}

void CanvasVideoPlayerControl::OnEnable() {
    if (VideoPlayer* player = targetVideoPlayer.Get()) {
        // The clip goes in first, so that Play starts this one.
        player->SetClip(videoClip);
        player->Play();
    }
    StartSubUpdate();
}

void CanvasVideoPlayerControl::OnDisable() {
    StopSubUpdate();
}

void CanvasVideoPlayerControl::OnPlayerPrepared() {
    if (AudioSource* audio = audioSource.Get())
        audio->Play();
}

void CanvasVideoPlayerControl::Register(TypeBuilder<CanvasVideoPlayerControl>& t) {
    t.Field("videoClip", &CanvasVideoPlayerControl::videoClip);
    RegisterReadiness(t);
    t.Field("audioSource", &CanvasVideoPlayerControl::audioSource, false);
}

} // namespace folio
