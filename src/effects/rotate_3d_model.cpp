/*
 * Scales the yaw step by frame time: a speed of 90 gives a quarter turn per second.
 */
#include "effects/rotate_3d_model.h"

namespace folio {

void Rotate3DModel::OnFrame() {
    Object().Rotate(Vector3(0, speedRotate * GetWorld().DeltaTime(), 0));
}

void Rotate3DModel::Register(TypeBuilder<Rotate3DModel>& t) {
    t.Field("speedRotate", &Rotate3DModel::speedRotate);
}

} // namespace folio
