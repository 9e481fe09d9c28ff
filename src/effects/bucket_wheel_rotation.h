// BucketWheelRotation: turns its own object about local X by setting an absolute angle each frame;
// the local Y and Z angles are forced to 0.
#pragma once

#include "platform/engine/world.h"

namespace folio {

class BucketWheelRotation : public Component {
public:
    float speed = 1;
    float angle = 0; // degrees, unbounded

    static void Register(TypeBuilder<BucketWheelRotation>& t);

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
};

} // namespace folio
