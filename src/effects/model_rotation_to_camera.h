// ModelRotationToCamera: every `timeUpdate` seconds turns a model's yaw toward the main camera
// (plus a half turn), keeping its local pitch and roll.
#pragma once

#include "platform/engine/world.h"

namespace folio {

class ModelRotationToCamera : public Component {
public:
    static constexpr float DIR_180 = 180;

    Ref<GameObject> modelTransform;
    float timeUpdate = 0.25f;
    RoutineHandle coroutine;
    Vector3 rotMod = Vector3::Zero();

    static void Register(TypeBuilder<ModelRotationToCamera>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    TimedRoutine SubUpdate();
    void TurnToCamera(GameObject& model);
};

} // namespace folio
