/*
 * Hands one clip to two players on the first frame, then drops the shadow's object if `isShadow`
 * is off. Either player may be unset without affecting the other.
 */
#include "content/chroma_key_video_player_control.h"

namespace folio {

// The shadow player gets the clip even when its object is about to go.
void ChromaKeyVideoPlayerControl::OnFirstFrame() {
    if (VideoPlayer* player = targetVideoPlayer.Get())
        player->SetClip(videoClip);
    if (VideoPlayer* shadow = shadowVideoPlayer.Get())
        shadow->SetClip(videoClip);
    // Only the shadow's object is removed; the target keeps playing its part. This comes after
    // both clips are set, so the shadow player is still reached through a live object.
    if (!isShadow)
        if (GameObject* shadow = shadowVideo.Get())
            shadow->Destroy();
}

void ChromaKeyVideoPlayerControl::Register(TypeBuilder<ChromaKeyVideoPlayerControl>& t) {
    t.Field("videoClip", &ChromaKeyVideoPlayerControl::videoClip);
    t.Field("isShadow", &ChromaKeyVideoPlayerControl::isShadow);
    t.Field("targetVideoPlayer", &ChromaKeyVideoPlayerControl::targetVideoPlayer);
    t.Field("shadowVideoPlayer", &ChromaKeyVideoPlayerControl::shadowVideoPlayer);
    t.Field("targetVideo", &ChromaKeyVideoPlayerControl::targetVideo);
    t.Field("shadowVideo", &ChromaKeyVideoPlayerControl::shadowVideo);
}

} // namespace folio
