// Turns the press reports of all virtual buttons into light and sound: waits the reaction time
// after the first press, then lights and sounds only the press collected last, on one audio source.
#pragma once

#include "content/page_player.h"
#include "platform/engine/component.h"
#include "platform/engine/media.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"
#include "platform/engine/type_registry.h"
#include "virtual_buttons/virtual_button.h"
#include "virtual_buttons/virtual_button_setting.h"

#include <memory>
#include <vector>

namespace folio {

class VirtualButtonEventManager : public Component {
public:
    // The presses collected during one reaction wait, in the order they came.
    class TrackOnlyVirtualButton {
    public:
        std::vector<Ref<VirtualButton>> virtualButtons;

        void Add(VirtualButton* virtualButton) { virtualButtons.emplace_back(virtualButton); }
        void Clear() { virtualButtons.clear(); }
        // None when empty, or when the entry appended last is gone.
        VirtualButton* LastVirtualButton() const {
            return virtualButtons.empty() ? nullptr : virtualButtons.back().Get();
        }
        bool IsOnly() const { return virtualButtons.size() < 2; }
    };

    Ref<PagePlayer> pagePlayer;
    Ref<AudioSource> audioSourceVB;
    std::shared_ptr<VirtualButtonSetting> setting;
    Ref<VirtualButton> virtualButtonCurent;
    RoutineHandle coroutine;
    TrackOnlyVirtualButton trackOnlyVirtualButton;

    static void Register(TypeBuilder<VirtualButtonEventManager>& t);

protected:
    void OnFirstFrame() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void OnClickVirtualButton(Ref<VirtualButton> virtualButton);
    void OffClickVirtualButton(Ref<VirtualButton> virtualButton);
    void OnTargetLost();
    void OnIndexPage(int index);

    void PlayAudioClip(Ref<VirtualButton> virtualButton);
    void Play(Ref<VirtualButton> virtualButton);
    TimedRoutine SubUpdate();
    bool IsAudioPlaying() const;
};

} // namespace folio
