#pragma once

#include "platform/engine/world.h"

namespace folio {

// Holds a screen orientation for the life of a scene.
class ScreenOrientationSwitcher : public Component {
public:
    ScreenOrientation screenOrientationStart = ScreenOrientation::AutoRotation;
    ScreenOrientation screenOrientationFinish = ScreenOrientation::AutoRotation;

    static void Register(TypeBuilder<ScreenOrientationSwitcher>& t);

protected:
    void OnCreate() override;
    void OnDestroy() override;
};

} // namespace folio
