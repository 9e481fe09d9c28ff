/*
 * Runs one tap as a single routine: move the target forward, enlarge it, play the sound, wait for
 * it to end, shrink and go home. The static imageClicker links all clickers, so a click on one
 * first resets the other that is enlarged. The coroutine handle marks a run in progress, and both
 * the normal end and an interruption pass through ResetStateDisable, which restores scale,
 * animation and sound.
 */
#include "effects/image_clicker.h"

#include "platform/engine/own_routine.h"

#include <algorithm>

namespace folio {

void ImageClicker::OnFirstFrame() {
    GameObject* target = targetTransform.Get();
    transformBack = target ? target->Parent() : nullptr;
    if (Button* b = button.Get())
        b->onClick.AddListener(Listener<>::Of<&ImageClicker::OnClickButton>(this));
    vecScale = vecScale * scaleFactor;
}

void ImageClicker::OnClickButton() {
    ImageClicker* current = imageClicker.Get();
    if (!current) {
        imageClicker = this;
    } else if (current != this) {
        current->ResetState();
        imageClicker = this;
    }
    // A click during this clicker's own run starts nothing and does not raise OnClick again.
    if (!coroutine)
        coroutine = KeepIfRunning(*this, StartRoutine(SubUpdate()));
}

TimedRoutine ImageClicker::SubUpdate() {
    // The routine stores its own handle before raising OnClick, because a listener may call
    // ResetState while StartRoutine has not yet returned. That reset clears the handle, and the
    // comparison below then ends the run.
    RoutineHandle self = co_await CurrentRoutine{};
    coroutine = self;
    MoveTargetUnder(transformForward);
    OnClick.Raise();
    if (coroutine != self)
        co_return; // a listener reset this clicker
    if (Animation* animation = targetAnimation.Get())
        animation->Stop();

    float sc = TargetScaleLength();
    while (sc < vecScale.Length()) {
        sc += GetWorld().DeltaTime() * scaleSpeedForward;
        SetTargetScale(vecOne * sc);
        co_await WaitFrame();
    }

    if (AudioSource* audio = audioSource.Get())
        audio->Play();
    // With no audio source this counts as silent, so the picture shrinks at once.
    while (IsNarrating())
        co_await WaitFrame();

    // Each step closes only part of the gap, 4% at speed 2 and a 0.02 s frame, so the exact size
    // may never be reached. SENS ends the loop at a length of about 1.742 instead of 1.732, and
    // ResetState sets the exact scale.
    const float homeLength = vecOne.Length() + SENS;
    // A destroyed target reads as length 0, which ends the loop before targetTransform is
    // dereferenced.
    while (TargetScaleLength() > homeLength) {
        float t = std::clamp(GetWorld().DeltaTime() * scaleSpeedBack, 0.0f, 1.0f);
        Vector3 current = targetTransform->LocalScale();
        SetTargetScale(current + (vecOne - current) * t);
        co_await WaitFrame();
    }

    ResetState();
    imageClicker = nullptr;
}

void ImageClicker::ResetState() {
    MoveTargetUnder(transformBack);
    ResetStateDisable();
}

void ImageClicker::ResetStateDisable() {
    // Without a run there is nothing to undo, so OnFinishAudio is raised only for a run that had
    // started. The handle stays set during that raise, so a click from a listener starts no second
    // routine.
    if (!coroutine || resetting)
        return;
    resetting = true;
    SetTargetScale(Vector3::One());
    if (Animation* animation = targetAnimation.Get())
        animation->Play();
    if (AudioSource* audio = audioSource.Get())
        audio->Stop();
    OnFinishAudio.Raise();
    StopRoutine(coroutine);
    coroutine.Reset();
    resetting = false;
}

// The target keeps its current parent here. While imageClicker still names this clicker, a click
// on another one moves the picture home through ResetState.
void ImageClicker::OnDisable() {
    ResetStateDisable();
}

void ImageClicker::OnDestroy() {
    if (Button* b = button.Get())
        b->onClick.RemoveListener(Listener<>::Of<&ImageClicker::OnClickButton>(this));
}

float ImageClicker::TargetScaleLength() const {
    GameObject* target = targetTransform.Get();
    return target ? target->LocalScale().Length() : 0.0f;
}

void ImageClicker::SetTargetScale(Vector3 scale) {
    if (GameObject* target = targetTransform.Get())
        target->SetLocalScale(scale);
}

void ImageClicker::MoveTargetUnder(const Ref<GameObject>& parent) {
    GameObject* target = targetTransform.Get();
    GameObject* p = parent.Get();
    if (target && p)
        target->SetParent(p, true);
}

bool ImageClicker::IsNarrating() const {
    AudioSource* audio = audioSource.Get();
    return audio && audio->IsPlaying();
}

void ImageClicker::Register(TypeBuilder<ImageClicker>& t) {
    t.Field("scaleFactor", &ImageClicker::scaleFactor);
    t.Field("scaleSpeedForward", &ImageClicker::scaleSpeedForward);
    t.Field("scaleSpeedBack", &ImageClicker::scaleSpeedBack);
    t.Field("targetTransform", &ImageClicker::targetTransform);
    t.Field("targetAnimation", &ImageClicker::targetAnimation);
    t.Field("button", &ImageClicker::button);
    t.Field("audioSource", &ImageClicker::audioSource);
    t.Field("transformBack", &ImageClicker::transformBack, false);
    t.Field("transformForward", &ImageClicker::transformForward);
    t.Field("OnClick", &ImageClicker::OnClick);
    t.Field("OnFinishAudio", &ImageClicker::OnFinishAudio);
    t.Field("coroutine", &ImageClicker::coroutine);
    t.Field("vecScale", &ImageClicker::vecScale, false);
    t.Field("vecOne", &ImageClicker::vecOne, false);
    t.Property("SENS", [](const ImageClicker&) { return SENS; });
    t.Property("imageClicker", [](const ImageClicker&) { return imageClicker; });
    t.Method<&ImageClicker::ResetState>("ResetState");
}

} // namespace folio
