// ChromaKeyVideoPlayerControl: one clip for a keyed video and its shadow copy, the copy removed
// when no shadow is wanted. The keying itself belongs to the renderers' materials.
#pragma once

#include "platform/engine/media.h"
#include "platform/engine/world.h"

#include <memory>

namespace folio {

class ChromaKeyVideoPlayerControl : public Component {
public:
    std::shared_ptr<VideoClip> videoClip;
    bool isShadow = true;
    Ref<VideoPlayer> targetVideoPlayer;
    Ref<VideoPlayer> shadowVideoPlayer;
    Ref<GameObject> targetVideo;
    Ref<GameObject> shadowVideo;

    static void Register(TypeBuilder<ChromaKeyVideoPlayerControl>& t);

protected:
    void OnFirstFrame() override;
};

} // namespace folio
