/*
 * Reacts to found covers. The index a relay reports selects a template, whose model is placed
 * under that relay's object; if the model's root names a scene, all relays are cleared and the
 * scene is loaded, remotely or as a built-in one. obj and oldIndex remember the current model and
 * the last cover handled, so that finding the same cover again does not rebuild its model.
 */
#include "selection/start_selection_book.h"

#include "selection/built_in_load.h"
#include "selection/handle_fields.h"

namespace folio {

void StartSelectionBook::OnCreate() {
    // Relays and templates are paired by position, so with unequal counts no listeners are
    // attached.
    if (targetEventRelays.size() != modelPrefabs.size()) {
        GetWorld().Log().Write("Not the same number of markers and models!");
        isError = true;
        return;
    }
    ListenToRelays(*this, targetEventRelays, listeners);
}

void StartSelectionBook::OnEnable() {
    if (obj) {
        obj->Destroy();
        obj.Reset();
    }
    // -1 matches no cover, as found indices start at 0.
    oldIndex = -1;
    isError = false;
}

void StartSelectionBook::OnDestroy() {
    if (isError)
        return;
    ClearRelays(targetEventRelays);
}

void StartSelectionBook::OnTargetFound(int index) {
    // Only a call from data can name a cover that is not listed.
    if (index < 0 || size_t(index) >= modelPrefabs.size())
        return;
    if (obj) {
        if (index == oldIndex)
            return;
        obj->Destroy();
    }
    // An empty slot in modelPrefabs is only logged; the cover has no model and starts no load.
    if (!modelPrefabs[size_t(index)]) {
        GetWorld().Log().Write("Not link Prefab!");
    } else if (const NameSceneAddress* address = MakeModel(index)) {
        // Without a linked loader the model is shown but nothing loads, even when isSceneAddress
        // is false.
        if (startSceneAddressLoader)
            StartLoad(address->NameScene());
    }
    oldIndex = index;
}

void StartSelectionBook::OnTargetLost(int index) {
    if (obj && index != oldIndex)
        obj->Destroy();
}

// The caller must already have checked that index lies within modelPrefabs and that the entry is
// set; the relay is checked here.
const NameSceneAddress* StartSelectionBook::MakeModel(int index) {
    TargetEventRelay* relay =
        size_t(index) < targetEventRelays.size() ? targetEventRelays[size_t(index)].Get() : nullptr;
    if (!relay)
        return nullptr;
    const Template& templ = *modelPrefabs[size_t(index)];
    GameObject* instance = GetWorld().Instantiate(templ, &relay->Object());
    if (!instance)
        return nullptr;
    instance->SetName(templ.root.name);
    // Stored before the component look-up, so a model without a scene name is still tracked and
    // can be removed later.
    obj = instance;
    return instance->GetComponent<NameSceneAddress>();
}

void StartSelectionBook::StartLoad(const std::string& sceneName) {
    // Comes before the events and the load, so that covers found from then on do not start a
    // second one.
    ClearRelays(targetEventRelays);
    if (isSceneAddress) {
        OnStartLoadAddressScene.Raise();
        if (auto* loader = startSceneAddressLoader.Get())
            loader->Load(sceneName);
    } else {
        OnStartLoadScene.Raise();
        startSceneAsyncLoad(sceneName);
    }
}

void StartSelectionBook::startSceneAsyncLoad(const std::string& nameScene) {
    asyncOperation = StartBuiltInLoad(GetWorld(), nameScene);
}

void StartSelectionBook::Register(TypeBuilder<StartSelectionBook>& t) {
    using S = StartSelectionBook;
    t.Field("startSceneAddressLoader", &S::startSceneAddressLoader);
    t.Field("isSceneAddress", &S::isSceneAddress);
    t.Field("isLostMarkerModelDestroy", &S::isLostMarkerModelDestroy, false);
    t.Field("targetEventRelays", &S::targetEventRelays);
    t.Field("modelPrefabs", &S::modelPrefabs);
    t.Field("OnStartLoadScene", &S::OnStartLoadScene);
    t.Field("OnStartLoadAddressScene", &S::OnStartLoadAddressScene);
    t.Field("asyncOperation", &S::asyncOperation, false);
    t.Field("obj", &S::obj, false);
    t.Field("oldIndex", &S::oldIndex, false);
    t.Field("isError", &S::isError, false);
}

} // namespace folio
