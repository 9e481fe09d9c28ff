// The shared settings of the virtual buttons: fade, hold and reaction times and the colour list.
// One instance per settings file for the whole run; run-time changes are never written back.
#pragma once

#include "platform/engine/application.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/engine/type_registry.h"

#include <vector>

namespace folio {

class VirtualButtonSetting : public SettingsObject {
public:
    float timeFede = 1.0f;
    float timeActive = 0.75f;
    float timeWaitReaction = 0.75f;
    std::vector<Color> colors;
    int index = 0;

    float TimeFede() const { return timeFede; }
    float TimeActive() const { return timeActive; }
    float TimeWaitReaction() const { return timeWaitReaction; }
    // The next colour of the cycle; every read advances the shared position.
    Color GetColor();
    // The shuffle draws from the engine's random range, hence the application.
    void SheffleColor(Application& app);

    static void Register(TypeBuilder<VirtualButtonSetting>& t);
};

} // namespace folio
