/*
 * Keeps at most one tracked instance of a template, driven by the relay's found and lost events.
 * Both handlers go through DestroyInstance, and `obj` is the only record of what has to be
 * removed.
 */
#include "content/create_game_object_from_prefab.h"

namespace folio {

void CreateGameObjectFromPrefab::OnCreate() {
    // The relay is remembered so that OnDestroy unsubscribes from the same one. Without a relay
    // the component logs once and stays idle.
    targetEventRelay = Object().GetComponentInParent<TargetEventRelay>();
    TargetEventRelay* relay = targetEventRelay.Get();
    if (!relay) {
        GetWorld().Log().Write("Not found in parent script TargetEventRelay");
        return;
    }
    relay->OnTargetFound.AddListener(
        Listener<>::Of<&CreateGameObjectFromPrefab::OnTargetFound>(this));
    relay->OnTargetLost.AddListener(
        Listener<>::Of<&CreateGameObjectFromPrefab::OnTargetLost>(this));
}

void CreateGameObjectFromPrefab::OnDestroy() {
    TargetEventRelay* relay = targetEventRelay.Get();
    if (!relay)
        return;
    relay->OnTargetFound.RemoveListener(
        Listener<>::Of<&CreateGameObjectFromPrefab::OnTargetFound>(this));
    relay->OnTargetLost.RemoveListener(
        Listener<>::Of<&CreateGameObjectFromPrefab::OnTargetLost>(this));
}

void CreateGameObjectFromPrefab::DestroyInstance() {
    if (GameObject* instance = obj.Get())
        instance->Destroy();
    // Clearing the reference makes a repeated lost report do nothing.
    obj.Reset();
}

void CreateGameObjectFromPrefab::OnTargetFound() {
    // Two found reports in a row would otherwise leave two models. The old one goes even if no
    // prefab is set.
    DestroyInstance();
    if (!prefabGameObject) {
        GetWorld().Log().Write("Not link Prefab");
        return;
    }
    GameObject* instance = GetWorld().Instantiate(*prefabGameObject, &Object());
    // Gives the copy the template root's own name, whatever name Instantiate left on it.
    instance->SetName(prefabGameObject->root.name);
    obj = instance;
}

void CreateGameObjectFromPrefab::OnTargetLost() {
    DestroyInstance();
}

void CreateGameObjectFromPrefab::Register(TypeBuilder<CreateGameObjectFromPrefab>& t) {
    t.Field("prefabGameObject", &CreateGameObjectFromPrefab::prefabGameObject);
    t.Field("obj", &CreateGameObjectFromPrefab::obj, false);
    t.Field("targetEventRelay", &CreateGameObjectFromPrefab::targetEventRelay, false);
}

} // namespace folio
