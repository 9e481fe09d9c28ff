/*
 * Runs an endless timed routine between enable and disable that corrects the model's yaw at
 * intervals. The first turn comes at enable, before any wait. The model and the camera are looked
 * up again each round, so a round without either is skipped and the routine goes on.
 */
#include "effects/model_rotation_to_camera.h"

#include "platform/engine/media.h"

namespace folio {

void ModelRotationToCamera::OnEnable() {
    // The routine has no end of its own, so the handle stays valid until OnDisable stops it.
    if (!coroutine)
        coroutine = StartRoutine(SubUpdate());
}

void ModelRotationToCamera::OnDisable() {
    if (!coroutine)
        return;
    StopRoutine(coroutine);
    coroutine.Reset();
}

TimedRoutine ModelRotationToCamera::SubUpdate() {
    while (true) {
        if (GameObject* model = modelTransform.Get())
            TurnToCamera(*model);
        co_await WaitSeconds(timeUpdate);
    }
}

void ModelRotationToCamera::TurnToCamera(GameObject& model) {
    Camera* camera = Camera::Main(GetWorld());
    if (!camera)
        return;
    // LookAt changes the whole rotation, so the local angles are saved first and only the yaw is
    // taken from its result. A yaw of 30 after LookAt becomes 210, with the old pitch and roll put
    // back.
    rotMod = model.LocalEulerAngles();
    model.LookAt(camera->Object().Position(), Vector3::Up());
    rotMod.y = model.LocalEulerAngles().y + DIR_180;
    model.SetLocalEulerAngles(rotMod);
}

void ModelRotationToCamera::Register(TypeBuilder<ModelRotationToCamera>& t) {
    t.Field("modelTransform", &ModelRotationToCamera::modelTransform);
    t.Field("timeUpdate", &ModelRotationToCamera::timeUpdate);
    t.Field("coroutine", &ModelRotationToCamera::coroutine);
    t.Field("rotMod", &ModelRotationToCamera::rotMod, false);
    t.Property("DIR_180", [](const ModelRotationToCamera&) { return DIR_180; });
}

} // namespace folio
