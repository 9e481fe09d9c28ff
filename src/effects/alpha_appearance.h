// AlphaAppearance: each enable fades a renderer's colour in, alpha 0 to 1 over `speed` seconds.
#pragma once

#include "platform/engine/renderers.h"
#include "platform/engine/world.h"

namespace folio {

class AlphaAppearance : public Component {
public:
    static constexpr const char* COLOR_KEY = "_Color";
    static constexpr float ZERO = 0.0f;

    float speed = 2.5f;
    Ref<MeshRenderer> rendererMat;
    RoutineHandle coroutine;
    Color color = Color::White();

    static void Register(TypeBuilder<AlphaAppearance>& t);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    TimedRoutine SubAppearance();
    void WriteColor();
};

} // namespace folio
