/*
 * Scales the configured rates by frame time, so the turning speed does not depend on the frame
 * rate; without a target nothing happens.
 */
#include "effects/auto_rotate.h"

namespace folio {

void AutoRotate::OnFrame() {
    if (GameObject* target = targetTransform.Get())
        target->Rotate(dir * speedRotate * GetWorld().DeltaTime());
}

void AutoRotate::Register(TypeBuilder<AutoRotate>& t) {
    t.Field("targetTransform", &AutoRotate::targetTransform);
    t.Field("speedRotate", &AutoRotate::speedRotate);
    t.Field("dir", &AutoRotate::dir);
}

} // namespace folio
