/*
 * Runs a remote scene load as a routine spread over frames. StartLoading checks that a load can be
 * tried, stops a routine still running and starts LoadRoutine, which looks up the scene's
 * location, starts the load and reports progress until it ends. The load's completion callback,
 * not the routine, raises success or failure and activates the scene. SceneName, downloadOperation
 * and loadRoutine are shared by these steps.
 */
#include "selection/start_scene_address_loader.h"

#include "selection/handle_fields.h"

namespace folio::StowixSceneLoader {

void StartSceneAddressLoader::OnFirstFrame() {
    if (isAutoStartLoadScene)
        StartLoading();
}

void StartSceneAddressLoader::Load() {
    StartLoading();
}

void StartSceneAddressLoader::Load(std::string sceneName) {
    // Replaces the configured name for good: a later Load() without a name uses this one again.
    SceneName = std::move(sceneName);
    StartLoading();
}

void StartSceneAddressLoader::StartLoading() {
    // Being offline stops a load only if the scene has no key in the preferences; MarkLoaded
    // writes that key. The check comes before StopLoading, so a refused start leaves a running
    // routine alone.
    if (!GetWorld().Prefs().HasKey(SceneName) && !iSConectEnternet()) {
        onFaliedDownload.Raise();
        return;
    }
    StopLoading();
    loadRoutine = StartRoutine(LoadRoutine());
}

// Ends the routine but keeps downloadOperation, which the next LoadRoutine releases.
void StartSceneAddressLoader::StopLoading() {
    if (!loadRoutine)
        return;
    StopRoutine(loadRoutine);
    loadRoutine.Reset();
}

void StartSceneAddressLoader::SetProgress(float value) {
    // Listeners hear of changes only: starting from 0, the values 0, 0.5, 0.5, 1 raise 0.5 and 1.
    if (value == _progress)
        return;
    // Stored before the events go out, so a listener that calls Progress() gets the new value.
    _progress = value;
    onProgress.Raise(value);
    onProgressEvent.Raise(value);
}

bool StartSceneAddressLoader::iSConectEnternet() {
    return GetWorld().App().Reachability() != NetworkReachability::NotReachable;
}

void StartSceneAddressLoader::InfoUpdate(std::string message) {
    onInfoUpdate.Raise(message);
}

TimedRoutine StartSceneAddressLoader::LoadRoutine() {
    OnStart.Raise();
    co_await WaitFrame();

    // An earlier load's handle must be released before downloadOperation is overwritten below,
    // which would drop this component's reference to it.
    RemoteContent* remote = GetWorld().Remote();
    if (remote && downloadOperation && downloadOperation->IsValid())
        remote->Release(downloadOperation);

    std::shared_ptr<LocationsOperation> lookup =
        remote ? remote->LoadResourceLocations(SceneName) : nullptr;
    InfoUpdate("Find " + SceneName);
    // An invalid handle ends the wait too, as it could otherwise go on without end.
    while (lookup && lookup->IsValid() && !lookup->IsDone())
        co_await WaitFrame();

    // No remote system, a failed look-up and a look-up without any location all mean the same:
    // there is nothing to download from.
    if (!lookup || lookup->Status() != AsyncStatus::Succeeded || lookup->Result().empty()) {
        InfoUpdate("Asset location for " + SceneName + " has not been found!");
        // The early return leaves loadRoutine set; the next StartLoading stops and resets it.
        onFaliedDownload.Raise();
        co_return;
    }
    InfoUpdate("Asset location found! " + lookup->Result().front().ToString());
    InfoUpdate("Downloading " + SceneName);

    // remote cannot be null here, because lookup is set only when there is a remote system.
    std::shared_ptr<SceneLoadHandle> load = remote->LoadScene(SceneName, loadSceneMode, false, 100);
    downloadOperation = load;
    if (load)
        load->OnCompleted(
            SceneLoadHandle::Completion::Of<&StartSceneAddressLoader::DownloadOperation_Completed>(
                this));

    bool running = true;
    // The state is read before the progress, so the pass that finds the load finished still
    // reports its last percentage. Without a handle the loop runs once and waits one frame.
    while (running) {
        running = load && load->IsValid() && !load->IsDone();
        if (load)
            SetProgress(load->PercentComplete());
        co_await WaitFrame();
    }
    if (loadRoutine)
        MarkLoaded();
}

void StartSceneAddressLoader::MarkLoaded() {
    Preferences& prefs = GetWorld().Prefs();
    // StartLoading asks only whether the key exists, so the stored 0 has no meaning of its own.
    prefs.SetInt(SceneName, 0);
    prefs.Save();
    loadRoutine.Reset();
}

void StartSceneAddressLoader::DownloadOperation_Completed(SceneLoadHandle* handle) {
    const char* status = StatusName(handle->Status());
    if (handle->Status() == AsyncStatus::Succeeded) {
        // Listeners run before the scene is activated.
        onSuccess.Raise();
        InfoUpdate("Downloading '" + SceneName + "' " + status);
        if (RemoteContent* remote = GetWorld().Remote())
            remote->ActivateScene(handle->Result());
        return;
    }
    // Raised for a load that was started and did not succeed; onFaliedDownload covers being
    // offline and finding no location.
    onFalied.Raise();
    InfoUpdate("Downloading " + SceneName + " FAILED! operation.Status: " + status);
}

void StartSceneAddressLoader::Register(TypeBuilder<StartSceneAddressLoader>& t) {
    using L = StartSceneAddressLoader;
    t.Field("isAutoStartLoadScene", &L::isAutoStartLoadScene);
    t.Field("SceneName", &L::SceneName);
    t.Field("loadSceneMode", &L::loadSceneMode);
    t.Field("OnStart", &L::OnStart);
    t.Field("onProgress", &L::onProgress);
    t.Field("onSuccess", &L::onSuccess);
    t.Field("onFalied", &L::onFalied);
    t.Field("onFaliedDownload", &L::onFaliedDownload);
    t.Field("onInfoUpdate", &L::onInfoUpdate);
    // A callback list reads as the number of callbacks it holds.
    t.Property("onProgressEvent", [](const L& l) { return int(l.onProgressEvent.Count()); });
    t.Field("downloadOperation", &L::downloadOperation, false);
    t.Field("loadRoutine", &L::loadRoutine);
    t.Field("_progress", &L::_progress, false);
    // Writing this property goes through SetProgress and so raises the progress events.
    t.Property(
        "progress", [](const L& l) { return l.Progress(); },
        [](L& l, float v) { l.SetProgress(v); });
    // The casts choose between the two overloads of Load, whose address would otherwise be
    // ambiguous.
    t.Method<static_cast<void (L::*)()>(&L::Load)>("Load");
    t.Method<static_cast<void (L::*)(std::string)>(&L::Load)>("Load");
    t.Method<&L::StartLoading>("StartLoading");
    t.Method<&L::StopLoading>("StopLoading");
}

} // namespace folio::StowixSceneLoader
