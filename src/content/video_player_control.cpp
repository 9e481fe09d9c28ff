/*
 * Looks up the audio source once at creation, silences it at each enable, and leaves starting it
 * to the callback of the inherited readiness routine.
 */
#include "content/video_player_control.h"

namespace folio {

void VideoPlayerControl::OnCreate() {
    audioSource = GetComponent<AudioSource>();
}

// The player is not started here: its own settings or scene data do that.
void VideoPlayerControl::OnEnable() {
    if (AudioSource* audio = audioSource.Get()) {
        audio->playOnAwake = false;
        audio->Stop();
    }
    // The clip must be set before StartSubUpdate: with no first wait, SubUpdate looks for a clip
    // straight away and gives up without one.
    if (VideoPlayer* player = targetVideoPlayer.Get())
        player->SetClip(videoClip);
    StartSubUpdate();
}

void VideoPlayerControl::OnDisable() {
    StopSubUpdate();
}

void VideoPlayerControl::OnPlayerPrepared() {
    if (AudioSource* audio = audioSource.Get())
        audio->Play();
}

void VideoPlayerControl::Register(TypeBuilder<VideoPlayerControl>& t) {
    t.Field("videoClip", &VideoPlayerControl::videoClip);
    RegisterReadiness(t);
    t.Field("audioSource", &VideoPlayerControl::audioSource, false);
}

} // namespace folio
