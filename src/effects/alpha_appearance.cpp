/*
 * Drives a material's alpha from a per-frame routine that each enable starts and a disable stops.
 * The colour is read once at creation and kept in color; each write sends that whole copy, so red,
 * green and blue values set on the material later are overwritten. Without a renderer the routine
 * still runs but writes nothing.
 */
#include "effects/alpha_appearance.h"

#include "platform/engine/own_routine.h"

#include <algorithm>
#include <string>

namespace folio {

void AlphaAppearance::OnCreate() {
    if (MeshRenderer* r = rendererMat.Get())
        color = r->material.GetColor(COLOR_KEY);
}

void AlphaAppearance::OnEnable() {
    color.a = 0;
    WriteColor();
    coroutine = KeepIfRunning(*this, StartRoutine(SubAppearance()));
}

void AlphaAppearance::OnDisable() {
    if (!coroutine)
        return;
    StopRoutine(coroutine);
    coroutine.Reset();
}

// The end test comes before the addition, so the last written alpha of a fade is exactly 1.
TimedRoutine AlphaAppearance::SubAppearance() {
    float time = 0;
    while (!(time > speed)) {
        time += GetWorld().DeltaTime();
        // With speed 2.5, a time of 1.25 gives alpha 0.5; the step that passes 2.5 is clamped to
        // 1.
        color.a = speed == ZERO ? 0.0f : std::clamp((time - ZERO) / (speed - ZERO), 0.0f, 1.0f);
        WriteColor();
        co_await WaitFrame();
    }
    coroutine.Reset();
}

void AlphaAppearance::WriteColor() {
    if (MeshRenderer* r = rendererMat.Get())
        r->material.SetColor(COLOR_KEY, color);
}

void AlphaAppearance::Register(TypeBuilder<AlphaAppearance>& t) {
    t.Field("speed", &AlphaAppearance::speed);
    t.Field("rendererMat", &AlphaAppearance::rendererMat);
    t.Field("coroutine", &AlphaAppearance::coroutine);
    t.Field("color", &AlphaAppearance::color, false);
    t.Property("COLOR_KEY", [](const AlphaAppearance&) { return std::string(COLOR_KEY); });
    t.Property("ZERO", [](const AlphaAppearance&) { return ZERO; });
}

} // namespace folio
