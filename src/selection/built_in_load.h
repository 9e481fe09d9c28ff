#pragma once

#include "platform/engine/scene_manager.h"

#include <memory>
#include <string>

namespace folio {

class World;

// The engine's asynchronous load of a built-in scene in the replacing mode, allowed to activate as
// soon as it is loaded. None when the engine refuses the name.
std::shared_ptr<SceneLoadOperation> StartBuiltInLoad(World& world, const std::string& sceneName);

} // namespace folio
