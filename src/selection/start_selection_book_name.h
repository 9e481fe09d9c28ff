/*
 * Declares a component that maps a cover's index to a scene name and loads that scene, either
 * through the linked loader or as a built-in one.
 */
#pragma once

#include "platform/ar/image_target.h"
#include "platform/ar/relay_listeners.h"
#include "platform/engine/world.h"
#include "selection/start_scene_address_loader.h"

#include <memory>
#include <string>
#include <vector>

namespace folio {

// Loads the scene named for the first found cover, without cover models; detaches itself from
// every relay before it loads.
class StartSelectionBookName : public Component {
public:
    Ref<StowixSceneLoader::StartSceneAddressLoader> startSceneAddressLoader;
    // Chooses the route: true loads through startSceneAddressLoader, false starts a built-in load.
    bool isSceneAddress = false;
    std::vector<Ref<TargetEventRelay>> targetEventRelays;
    // Entry i belongs to targetEventRelays[i], so both lists must have the same length.
    std::vector<std::string> nameScenes;
    BoundEvent<> OnStartLoadScene;
    BoundEvent<> OnStartLoadAddressScene;
    std::shared_ptr<SceneLoadOperation> asyncOperation;

    static void Register(TypeBuilder<StartSelectionBookName>& t);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    friend struct IndexListener<StartSelectionBookName>;

    void OnTargetFound(int index);
    void OnTargetLost(int index);
    void startSceneAsyncLoad(const std::string& nameScene);
    // Throws on an index outside nameScenes; call it through OnTargetFound, which catches that.
    void FoundSteps(int index);

    std::vector<std::unique_ptr<IndexListener<StartSelectionBookName>>> listeners;
};

} // namespace folio
