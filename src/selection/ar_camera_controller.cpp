/*
 * Runs a timed switch between two cameras as a coroutine. The handle in `coroutine` is set while a
 * cycle is pending; OnEnable, OnDisable and the routine's own end clear it through StopSwitching.
 */
#include "selection/ar_camera_controller.h"

namespace folio {

void ARCameraController::OnEnable() {
    // Looked up afresh on each enabling; without an AR object both refs become null and Active
    // skips them.
    GameObject* ar = cameraAR.Get();
    tarvexBehaviour = ar ? ar->GetComponent<ArCamera>() : nullptr;
    errorHandler = ar ? ar->GetComponent<ArInitErrorHandler>() : nullptr;
    // Ends a cycle still pending, so that two do not overlap.
    StopSwitching();
    coroutine = StartRoutine(SubTimeWait());
}

void ARCameraController::OnDisable() {
    StopSwitching();
}

void ARCameraController::StopSwitching() {
    if (!coroutine)
        return;
    StopRoutine(coroutine);
    // With the handle empty, a repeated call does nothing.
    coroutine.Reset();
}

TimedRoutine ARCameraController::SubTimeWait() {
    co_await WaitSeconds(TIME_WAIT);
    Active(false);
    co_await WaitSeconds(TIME_WAIT);
    Active(true);
    StopSwitching();
}

void ARCameraController::Active(bool isActive) {
    if (GameObject* plain = cameraCamera.Get())
        plain->SetActive(!isActive);
    if (GameObject* ar = cameraAR.Get())
        ar->SetActive(isActive);
    if (ArCamera* camera = tarvexBehaviour.Get())
        camera->SetEnabled(isActive);
    if (ArInitErrorHandler* handler = errorHandler.Get())
        handler->SetEnabled(isActive);
}

void ARCameraController::Register(TypeBuilder<ARCameraController>& t) {
    using C = ARCameraController;
    t.Field("cameraAR", &C::cameraAR);
    t.Field("cameraCamera", &C::cameraCamera);
    t.Field("coroutine", &C::coroutine);
    t.Field("tarvexBehaviour", &C::tarvexBehaviour, false);
    t.Field("errorHandler", &C::errorHandler, false);
    t.Property("TIME_WAIT", [](const C&) { return TIME_WAIT; });
}

} // namespace folio
