#pragma once

#include "platform/ar/image_target.h"
#include "platform/ar/relay_listeners.h"
#include "platform/engine/world.h"
#include "selection/name_scene_address.h"
#include "selection/start_scene_address_loader.h"

#include <memory>
#include <vector>

namespace folio {

// Shows the model of a found cover and loads the book scene its model names; the first cover that
// leads to a load is the only one: the selector detaches itself from every relay first.
class StartSelectionBook : public Component {
public:
    Ref<StowixSceneLoader::StartSceneAddressLoader> startSceneAddressLoader;
    bool isSceneAddress = false;
    bool isLostMarkerModelDestroy = false;
    std::vector<Ref<TargetEventRelay>> targetEventRelays;
    std::vector<std::shared_ptr<Template>> modelPrefabs;
    BoundEvent<> OnStartLoadScene;
    BoundEvent<> OnStartLoadAddressScene;
    std::shared_ptr<SceneLoadOperation> asyncOperation;
    Ref<GameObject> obj;
    int oldIndex = -1;
    bool isError = false;

    static void Register(TypeBuilder<StartSelectionBook>& t);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    friend struct IndexListener<StartSelectionBook>;

    void OnTargetFound(int index);
    void OnTargetLost(int index);
    void startSceneAsyncLoad(const std::string& nameScene);
    // Makes the model of cover `index`; returns what names its scene, if anything does.
    const NameSceneAddress* MakeModel(int index);
    void StartLoad(const std::string& sceneName);

    std::vector<std::unique_ptr<IndexListener<StartSelectionBook>>> listeners;
};

} // namespace folio
