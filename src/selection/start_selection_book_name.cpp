/*
 * Goes straight from a found cover to a scene load, using a list of names in place of models.
 * OnTargetFound wraps FoundSteps, which checks the index, clears the relays, raises the matching
 * start event and begins a remote or built-in load.
 */
#include "selection/start_selection_book_name.h"

#include "selection/built_in_load.h"
#include "selection/handle_fields.h"

#include <stdexcept>

namespace folio {

void StartSelectionBookName::OnCreate() {
    // Relays and names are paired by position; with unequal counts nothing is attached and covers
    // have no effect.
    if (targetEventRelays.size() != nameScenes.size()) {
        GetWorld().Log().Write("Not the same number of markers and models!");
        return;
    }
    ListenToRelays(*this, targetEventRelays, listeners);
}

void StartSelectionBookName::OnDestroy() {
    ClearRelays(targetEventRelays);
}

void StartSelectionBookName::OnTargetFound(int index) {
    try {
        FoundSteps(index);
    } catch (...) {
        GetWorld().Log().Write("Error index in names scenes");
    }
}

void StartSelectionBookName::FoundSteps(int index) {
    if (index < 0)
        throw std::out_of_range("index");
    // at() throws past the end: with three names, 2 is accepted and 3 ends up in the handler
    // above.
    std::string sceneName = nameScenes.at(size_t(index));
    auto* loader = startSceneAddressLoader.Get();
    // The loader must be linked even for built-in scenes; the relays stay attached when it is not.
    if (!loader) {
        GetWorld().Log().Write("Not link Prefab!");
        return;
    }
    ClearRelays(targetEventRelays);
    if (isSceneAddress) {
        OnStartLoadAddressScene.Raise();
        loader->Load(sceneName);
    } else {
        OnStartLoadScene.Raise();
        startSceneAsyncLoad(sceneName);
    }
}

void StartSelectionBookName::OnTargetLost(int) {}

void StartSelectionBookName::startSceneAsyncLoad(const std::string& nameScene) {
    asyncOperation = StartBuiltInLoad(GetWorld(), nameScene);
}

void StartSelectionBookName::Register(TypeBuilder<StartSelectionBookName>& t) {
    using S = StartSelectionBookName;
    t.Field("startSceneAddressLoader", &S::startSceneAddressLoader);
    t.Field("isSceneAddress", &S::isSceneAddress);
    t.Field("targetEventRelays", &S::targetEventRelays);
    t.Field("nameScenes", &S::nameScenes);
    t.Field("OnStartLoadScene", &S::OnStartLoadScene);
    t.Field("OnStartLoadAddressScene", &S::OnStartLoadAddressScene);
    t.Field("asyncOperation", &S::asyncOperation, false);
}

} // namespace folio
