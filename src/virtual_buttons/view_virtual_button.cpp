#include "virtual_buttons/view_virtual_button.h"

#include "platform/engine/own_routine.h"
#include "platform/engine/world.h"

#include <algorithm>

namespace folio {

void ViewVirtualButton::OnCreate() {
    if (!CanLight())
        return;
    Color c = setting->GetColor();
    float alpha = rendererMy->material.GetColor(TINT_COLOR).a;
    finishColor = Color(c.r, c.g, c.b, alpha);
    startColor = Color(c.r, c.g, c.b, 0);
    WriteColor(startColor);
}

void ViewVirtualButton::OnEnable() {
    if (CanLight())
        WriteColor(startColor);
}

void ViewVirtualButton::OnDisable() {
    StopCoroutine();
}

// A listener of OnEvent that calls On() again asks for what is already starting: it is dropped, as
// ImageClicker drops a reset from inside its own reset. Each routine names itself in `coroutine`
// before it raises its event, so a light restarted by a listener leaves exactly one routine.
void ViewVirtualButton::On() {
    if (!CanLight() || lighting)
        return;
    lighting = true;
    StopCoroutine();
    StartRoutine(SubPlus());
    lighting = false;
}

void ViewVirtualButton::StopCoroutine() {
    if (!coroutine)
        return;
    StopRoutine(coroutine);
    coroutine.Reset();
}

void ViewVirtualButton::WriteColor(Color c) {
    if (MeshRenderer* r = rendererMy.Get())
        r->material.SetColor(TINT_COLOR, c);
}

void ViewVirtualButton::WriteBlend(float t) {
    float fede = setting ? setting->timeFede : 0;
    float f = fede == 0 ? 0 : std::clamp(t / fede, 0.0f, 1.0f);
    WriteColor(Color::Lerp(startColor, finishColor, f));
}

// The fade goes on from the kept timeCounter: a second On() continues from the current level.
TimedRoutine ViewVirtualButton::SubPlus() {
    RoutineHandle self = co_await CurrentRoutine{};
    coroutine = self;
    OnEvent.Raise();
    if (coroutine != self)
        co_return;
    while (setting && timeCounter <= setting->timeFede) {
        timeCounter += GetWorld().DeltaTime();
        WriteBlend(timeCounter);
        co_await WaitFrame();
    }
    co_await WaitSeconds(setting ? setting->timeActive : 0);
    StopCoroutine();
    StartRoutine(SubMinus());
}

TimedRoutine ViewVirtualButton::SubMinus() {
    RoutineHandle self = co_await CurrentRoutine{};
    coroutine = self;
    OffEvent.Raise();
    if (coroutine != self)
        co_return;
    timeCounter = setting ? setting->timeFede : 0;
    while (timeCounter >= 0) {
        timeCounter -= GetWorld().DeltaTime();
        WriteBlend(timeCounter);
        co_await WaitFrame();
    }
    StopCoroutine();
}

void ViewVirtualButton::Register(TypeBuilder<ViewVirtualButton>& t) {
    t.Field("rendererMy", &ViewVirtualButton::rendererMy);
    t.Field("setting", &ViewVirtualButton::setting);
    t.Field("finishColor", &ViewVirtualButton::finishColor, false);
    t.Field("startColor", &ViewVirtualButton::startColor, false);
    t.Field("timeCounter", &ViewVirtualButton::timeCounter, false);
    t.Field("OnEvent", &ViewVirtualButton::OnEvent);
    t.Field("OffEvent", &ViewVirtualButton::OffEvent);
    t.Field("coroutine", &ViewVirtualButton::coroutine);
    t.Method<&ViewVirtualButton::On>("On");
}

} // namespace folio
