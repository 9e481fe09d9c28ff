/*
 * Toggles a target between its starting scale and a multiple of it, one click at a time. The first
 * frame reads the starting scale and derives the goal; each click flips isState and replaces any
 * running routine with one toward the new goal. Clicks are heard only while the component is
 * enabled, and a disable finishes the change at once.
 */
#include "effects/scale_model_click.h"

#include "platform/engine/own_routine.h"

#include <algorithm>

namespace folio {

void ScaleModelClick::OnFirstFrame() {
    if (GameObject* target = transformTarget.Get())
        startScale = target->LocalScale();
    finishScale = startScale * factorScale;
    // Until this is set startScale has not been read from the target, and OnDisable must not write
    // it back.
    goalsRead = true;
}

void ScaleModelClick::OnEnable() {
    if (Button* b = button.Get())
        b->onClick.AddListener(Listener<>::Of<&ScaleModelClick::OnClickButton>(this));
}

void ScaleModelClick::OnDisable() {
    StopScaling();
    GameObject* target = transformTarget.Get();
    // A scaling cut short jumps to the goal of the current state, so size and isState agree at the
    // next enable.
    if (target && goalsRead)
        target->SetLocalScale(isState ? finishScale : startScale);
    if (Button* b = button.Get())
        b->onClick.RemoveListener(Listener<>::Of<&ScaleModelClick::OnClickButton>(this));
}

void ScaleModelClick::OnClickButton() {
    isState = !isState;
    // The old routine must stop first, or two would pull the scale in opposite directions. The new
    // one continues from the size reached so far.
    StopScaling();
    coroutine = KeepIfRunning(*this, StartRoutine(isState ? SubScalePlus() : SubScaleMinus()));
}

TimedRoutine ScaleModelClick::SubScalePlus() {
    scaleMagnitude = finishScale.Length();
    // A destroyed target reads as length 0, which would keep this loop running for ever without
    // the transformTarget test. SENS is needed because partial steps may never reach the goal
    // exactly.
    while (transformTarget && TargetLength() < scaleMagnitude - SENS) {
        StepToward(finishScale);
        co_await WaitFrame();
    }
    coroutine.Reset();
}

TimedRoutine ScaleModelClick::SubScaleMinus() {
    scaleMagnitude = startScale.Length();
    while (transformTarget && TargetLength() > scaleMagnitude + SENS) {
        StepToward(startScale);
        co_await WaitFrame();
    }
    coroutine.Reset();
}

void ScaleModelClick::StopScaling() {
    if (!coroutine)
        return;
    StopRoutine(coroutine);
    coroutine.Reset();
}

float ScaleModelClick::TargetLength() const {
    GameObject* target = transformTarget.Get();
    return target ? target->LocalScale().Length() : 0.0f;
}

void ScaleModelClick::StepToward(Vector3 goal) {
    GameObject* target = transformTarget.Get();
    if (!target)
        return;
    // At speed 5 a frame of 0.02 s closes a tenth of the remaining gap; the upper clamp keeps a
    // long frame from overshooting the goal.
    float t = std::clamp(GetWorld().DeltaTime() * speed, 0.0f, 1.0f);
    Vector3 current = target->LocalScale();
    target->SetLocalScale(current + (goal - current) * t);
}

void ScaleModelClick::Register(TypeBuilder<ScaleModelClick>& t) {
    t.Field("transformTarget", &ScaleModelClick::transformTarget);
    t.Field("factorScale", &ScaleModelClick::factorScale);
    t.Field("speed", &ScaleModelClick::speed);
    t.Field("button", &ScaleModelClick::button);
    t.Field("scaleMagnitude", &ScaleModelClick::scaleMagnitude, false);
    t.Field("coroutine", &ScaleModelClick::coroutine);
    t.Field("isState", &ScaleModelClick::isState, false);
    t.Field("startScale", &ScaleModelClick::startScale, false);
    t.Field("finishScale", &ScaleModelClick::finishScale, false);
    t.Property("SENS", [](const ScaleModelClick&) { return SENS; });
}

} // namespace folio
