#include "content/tarvex_marker_loader.h"

namespace folio {

void TarvexMarkerLoader::OnCreate() {
    if (targetEventRelays.size() != modelPrefabs.size()) {
        GetWorld().Log().Write("Not the same number of markers and models!");
        isError = true;
        return;
    }
    for (size_t i = 0; i < targetEventRelays.size(); ++i) {
        TargetEventRelay* relay = targetEventRelays[i].Get();
        if (!relay)
            continue;
        auto& record = *listeners.emplace_back(
            std::make_unique<IndexListener>(IndexListener{this, static_cast<int>(i)}));
        relay->OnTargetFound.AddListener(Listener<>::Of<&IndexListener::Found>(&record, this));
        relay->OnTargetLost.AddListener(Listener<>::Of<&IndexListener::Lost>(&record, this));
    }
}

// Clears every code-added listener of the listed relays, not only the loader's own.
void TarvexMarkerLoader::OnDestroy() {
    if (isError)
        return;
    for (auto& ref : targetEventRelays) {
        if (TargetEventRelay* relay = ref.Get()) {
            relay->OnTargetFound.Clear();
            relay->OnTargetLost.Clear();
        }
    }
}

GameObject* TarvexMarkerLoader::CurrentModel() const {
    GameObject* model = obj.Get();
    return model && !model->IsDestroyQueued() ? model : nullptr;
}

void TarvexMarkerLoader::DestroyModel() {
    if (GameObject* model = CurrentModel())
        model->Destroy();
    obj.Reset();
}

// Reached through the per-index listeners; a call by name with a foreign index is ignored.
bool TarvexMarkerLoader::Listed(int index) const {
    return !isError && index >= 0 && static_cast<size_t>(index) < targetEventRelays.size() &&
           static_cast<size_t>(index) < modelPrefabs.size();
}

void TarvexMarkerLoader::OnTargetFound(int index) {
    if (!Listed(index))
        return;
    OnTargetFoundAll.Raise();
    if (CurrentModel()) {
        if (Keeps(index))
            return;
        DestroyModel();
    }
    const auto& prefab = modelPrefabs[static_cast<size_t>(index)];
    TargetEventRelay* relay = targetEventRelays[static_cast<size_t>(index)].Get();
    if (prefab && relay) {
        GameObject* model = GetWorld().Instantiate(*prefab, &relay->Object());
        model->SetName(prefab->root.name);
        obj = model;
    } else if (!prefab) {
        GetWorld().Log().Write("Not link Prefab!");
    }
    oldIndex = index;
}

void TarvexMarkerLoader::OnTargetLost(int index) {
    if (!Listed(index))
        return;
    OnTargetLostAll.Raise();
    if (CurrentModel() && !Keeps(index))
        DestroyModel();
}

void TarvexMarkerLoader::Register(TypeBuilder<TarvexMarkerLoader>& t) {
    t.Field("isLostMarkerModelDestroy", &TarvexMarkerLoader::isLostMarkerModelDestroy);
    t.Field("targetEventRelays", &TarvexMarkerLoader::targetEventRelays);
    t.Field("modelPrefabs", &TarvexMarkerLoader::modelPrefabs);
    t.Field("OnTargetFoundAll", &TarvexMarkerLoader::OnTargetFoundAll);
    t.Field("OnTargetLostAll", &TarvexMarkerLoader::OnTargetLostAll);
    t.Field("obj", &TarvexMarkerLoader::obj, false);
    t.Field("oldIndex", &TarvexMarkerLoader::oldIndex, false);
    t.Field("isError", &TarvexMarkerLoader::isError, false);
    t.Method<&TarvexMarkerLoader::OnTargetFound>("OnTargetFound");
    t.Method<&TarvexMarkerLoader::OnTargetLost>("OnTargetLost");
}

} // namespace folio
