// AutoRotate: turns a target continuously by the Euler rates `dir`, about the target's own axes.
#pragma once

#include "platform/engine/world.h"

namespace folio {

class AutoRotate : public Component {
public:
    Ref<GameObject> targetTransform;
    float speedRotate = 1;
    Vector3 dir = Vector3::Forward();

    static void Register(TypeBuilder<AutoRotate>& t);

protected:
    void OnFrame() override;
};

} // namespace folio
