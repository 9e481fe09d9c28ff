// The sound of one virtual button, on the button's own object.
#pragma once

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/type_registry.h"

#include <memory>

namespace folio {

class AudioClipVirtualButton : public Component {
public:
    std::shared_ptr<folio::AudioClip> audioClip;

    std::shared_ptr<folio::AudioClip> AudioClip() const { return audioClip; }
    void SetAudioClip(std::shared_ptr<folio::AudioClip> clip) { audioClip = std::move(clip); }

    static void Register(TypeBuilder<AudioClipVirtualButton>& t);
};

} // namespace folio
