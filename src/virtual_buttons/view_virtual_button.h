// The light of one virtual button: a colour taken once at creation, faded in on "_TintColor", held,
// and faded out again at every On().
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/events.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/renderers.h"
#include "platform/engine/routine.h"
#include "platform/engine/type_registry.h"
#include "virtual_buttons/virtual_button_setting.h"

#include <memory>

namespace folio {

class ViewVirtualButton : public Component {
public:
    static constexpr const char* TINT_COLOR = "_TintColor";

    Ref<MeshRenderer> rendererMy;
    std::shared_ptr<VirtualButtonSetting> setting;
    Color finishColor{0, 0, 0, 0};
    Color startColor{0, 0, 0, 0};
    float timeCounter = 0;
    BoundEvent<> OnEvent;
    BoundEvent<> OffEvent;
    RoutineHandle coroutine;

    void On();

    static void Register(TypeBuilder<ViewVirtualButton>& t);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    TimedRoutine SubPlus();
    TimedRoutine SubMinus();
    // Without a renderer or a settings object the view cannot light, and stays inert.
    bool CanLight() const { return rendererMy && setting; }
    void WriteColor(Color c);
    void WriteBlend(float t);
    void StopCoroutine();

    bool lighting = false; // inside On(): a nested request is the same request
};

} // namespace folio
