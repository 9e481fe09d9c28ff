#include "content/tarvex_marker_loader.h"

namespace folio {

void TarvexMarkerLoader::OnCreate() {
    if (targetEventRelays.size() != modelPrefabs.size()) {
        GetWorld().Log().Write("Not the same number of markers and models!");
        isError = true;
        return;
    }
    ListenToRelays(*this, targetEventRelays, listeners);
}

// Clears every code-added listener of the listed relays, not only the loader's own.
void TarvexMarkerLoader::OnDestroy() {
    if (!isError)
        ClearRelays(targetEventRelays);
}

// A model destroyed earlier in this frame is still the current model until the frame ends, so a
// found report of its own target in the same frame makes no second one.
void TarvexMarkerLoader::OnTargetFound(int index) {
    OnTargetFoundAll.Raise();
    if (GameObject* model = obj.Get()) {
        if (Keeps(index))
            return;
        model->Destroy();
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
    OnTargetLostAll.Raise();
    if (GameObject* model = obj.Get(); model && !Keeps(index))
        model->Destroy();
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
}

} // namespace folio
