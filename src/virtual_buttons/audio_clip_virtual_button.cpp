/*
 * Registers the clip both as a plain field and as a property that goes through the getter and
 * setter.
 */
#include "virtual_buttons/audio_clip_virtual_button.h"

namespace folio {

void AudioClipVirtualButton::Register(TypeBuilder<AudioClipVirtualButton>& t) {
    t.Field("audioClip", &AudioClipVirtualButton::audioClip);
    t.Property(
        "AudioClip", [](const AudioClipVirtualButton& a) { return a.AudioClip(); },
        [](AudioClipVirtualButton& a, std::shared_ptr<folio::AudioClip> clip) {
            // Moving hands over the by-value pointer without another reference count change.
            a.SetAudioClip(std::move(clip));
        });
}

} // namespace folio
