/*
 * Queues scene loads and opens them once they are due. LoadSceneAsync and ActivateScene only
 * append to the pending list; CompleteDueLoads later hands each due load to Open, which LoadNow
 * calls directly. The caller and the queue share the operation object, through which activation is
 * allowed and progress is read.
 */
#include "platform/engine/scene_manager.h"

#include "platform/engine/world.h"

namespace folio {

void SceneManager::Register(const std::string& name, SceneBuilder builder) {
    builtIn[name] = std::move(builder);
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(const std::string& name,
                                                                 LoadSceneMode mode) {
    auto it = builtIn.find(name);
    if (it == builtIn.end())
        return nullptr;
    auto op = std::make_shared<SceneLoadOperation>();
    op->sceneName = name;
    op->mode = mode;
    op->requestFrame = world.Frame();
    // The builder is copied, so registering the name again does not change a load already queued.
    pending.push_back({op, it->second});
    return op;
}

std::shared_ptr<SceneLoadOperation>
SceneManager::ActivateScene(const std::string& name, SceneBuilder builder, LoadSceneMode mode) {
    auto op = std::make_shared<SceneLoadOperation>();
    op->sceneName = name;
    op->mode = mode;
    op->allowSceneActivation = true;
    op->requestFrame = world.Frame();
    pending.push_back({op, std::move(builder)});
    return op;
}

Scene* SceneManager::LoadNow(const std::string& name, std::string& error) {
    auto it = builtIn.find(name);
    if (it == builtIn.end()) {
        error = "no scene named " + name;
        return nullptr;
    }
    return Open(name, it->second, LoadSceneMode::Additive, error);
}

Scene* SceneManager::Open(const std::string& name, const SceneBuilder& builder, LoadSceneMode mode,
                          std::string& error) {
    // The old scenes go before the new one is created, so the builder never sees them in the
    // world.
    if (mode == LoadSceneMode::Single)
        world.DestroyAllScenes();
    Scene& scene = world.CreateScene(name);
    if (!builder(world, scene, error))
        return nullptr;
    if (onSceneLoaded)
        onSceneLoaded(name);
    return &scene;
}

void SceneManager::CompleteDueLoads() {
    // Loads complete in request order; one requested during this flush waits for a later frame.
    for (size_t i = 0; i < pending.size();) {
        auto op = pending[i].op;
        // A load requested in frame 7 is first considered in frame 8.
        if (world.Frame() <= op->requestFrame) {
            ++i;
            continue;
        }
        op->progress = 0.9f;
        // A load held back here rests at 0.9 and does not block those behind it.
        if (!op->allowSceneActivation) {
            ++i;
            continue;
        }
        // The entry is taken out before Open runs, because the builder and callbacks may request
        // loads and reallocate the list.
        SceneBuilder builder = std::move(pending[i].builder);
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
        std::string error;
        if (!Open(op->sceneName, builder, op->mode, error) && onError)
            onError(error);
        op->progress = 1;
        // Set after a failed build too; the failure itself is reported through onError.
        op->isDone = true;
    }
}

} // namespace folio
