// Where an object is across the picture, for placing its sound: -1 at the left edge, 1 at the
// right, 0 when it draws nothing or is not in front of the camera. Read from the live objects (a
// canvas rect, or the object's origin through the camera), never from a frame already drawn, whose
// objects may be gone.
#pragma once

#include "render/camera_model.h"

namespace folio {
class GameObject;
class WorldView;
} // namespace folio

namespace folio::app {

float ScreenPan(const WorldView& view, const render::Intrinsics& camera, const GameObject& object);

} // namespace folio::app
