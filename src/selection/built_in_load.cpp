/*
 * Starts a scene load in Single mode and hands its operation, or null, back to the caller.
 */
#include "selection/built_in_load.h"

#include "platform/engine/world.h"

namespace folio {

std::shared_ptr<SceneLoadOperation> StartBuiltInLoad(World& world, const std::string& sceneName) {
    auto op = world.SceneLoader().LoadSceneAsync(sceneName, LoadSceneMode::Single);
    if (op)
        op->allowSceneActivation = true;
    return op;
}

} // namespace folio
