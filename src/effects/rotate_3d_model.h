// Rotate3DModel: turns its own object continuously about its local Y axis.
#pragma once

#include "platform/engine/world.h"

namespace folio {

class Rotate3DModel : public Component {
public:
    float speedRotate = 0; // degrees per second, authored within -200..200

    static void Register(TypeBuilder<Rotate3DModel>& t);

protected:
    void OnFrame() override;
};

} // namespace folio
