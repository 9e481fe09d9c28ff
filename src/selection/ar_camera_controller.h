#pragma once

#include "platform/ar/image_target.h"
#include "platform/engine/world.h"

namespace folio {

// Puts the AR camera through one off-and-on cycle shortly after each enabling: one second in, the
// plain camera takes over; one second later the AR camera is back.
class ARCameraController : public Component {
public:
    static constexpr double TIME_WAIT = 1.0;

    Ref<GameObject> cameraAR;
    Ref<GameObject> cameraCamera;
    RoutineHandle coroutine;
    Ref<ArCamera> tarvexBehaviour;
    Ref<ArInitErrorHandler> errorHandler;

    static void Register(TypeBuilder<ARCameraController>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Active(bool isActive);
    TimedRoutine SubTimeWait();
    void StopSwitching();
};

} // namespace folio
