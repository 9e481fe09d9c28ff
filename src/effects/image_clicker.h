// ImageClicker: a tapped picture leaves its place for a forward parent, grows, narrates, shrinks
// back and returns home. One picture in the scene is enlarged at a time.
#pragma once

#include "platform/engine/controls.h"
#include "platform/engine/media.h"
#include "platform/engine/renderers.h"
#include "platform/engine/world.h"

namespace folio {

class ImageClicker : public Component {
public:
    static constexpr float SENS = 0.01f;
    // The clicker whose picture is enlarged; a destroyed one reads as none.
    static inline Ref<ImageClicker> imageClicker;

    float scaleFactor = 1.3f;
    float scaleSpeedForward = 2;
    float scaleSpeedBack = 2;
    Ref<GameObject> targetTransform;
    Ref<Animation> targetAnimation;
    Ref<Button> button;
    Ref<AudioSource> audioSource;
    Ref<GameObject> transformBack;
    Ref<GameObject> transformForward;
    BoundEvent<> OnClick;
    BoundEvent<> OnFinishAudio;
    RoutineHandle coroutine;
    Vector3 vecScale = Vector3::One();
    Vector3 vecOne = Vector3::One();

    void ResetState();
    static void Register(TypeBuilder<ImageClicker>& t);

protected:
    void OnFirstFrame() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void OnClickButton();
    void ResetStateDisable();
    TimedRoutine SubUpdate();

    float TargetScaleLength() const;
    void SetTargetScale(Vector3 scale);
    void MoveTargetUnder(const Ref<GameObject>& parent);
    bool IsNarrating() const;

    // A listener of OnFinishAudio may reset this clicker again; the raise must not repeat.
    bool resetting = false;
};

} // namespace folio
