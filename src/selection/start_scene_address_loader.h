#pragma once

#include "platform/engine/world.h"
#include "platform/remote/remote_content.h"
#include "selection/plexa_events.h"

#include <memory>
#include <string>

namespace folio::StowixSceneLoader {

// Fetches a book scene as a package from the content server, reports info texts, progress,
// success and failure, activates the scene, and marks scenes loaded once for offline starts.
class StartSceneAddressLoader : public Component {
public:
    using ProgressCallbacks = ListenerList<Listener<float>>;

    bool isAutoStartLoadScene = true;
    std::string SceneName = "MainScene";
    LoadSceneMode loadSceneMode = LoadSceneMode::Single;
    BoundEvent<> OnStart;
    PlexaEventFloat onProgress;
    BoundEvent<> onSuccess;
    BoundEvent<> onFalied;
    BoundEvent<> onFaliedDownload;
    PlexaEventString onInfoUpdate;
    ProgressCallbacks onProgressEvent;
    std::shared_ptr<SceneLoadHandle> downloadOperation;
    RoutineHandle loadRoutine;
    float _progress = 0;

    void Load();
    void Load(std::string SceneName);
    void StartLoading();
    void StopLoading();

    float Progress() const { return _progress; }
    void SetProgress(float value);

    static void Register(TypeBuilder<StartSceneAddressLoader>& t);

protected:
    void OnFirstFrame() override;

private:
    bool iSConectEnternet();
    void InfoUpdate(std::string message);
    TimedRoutine LoadRoutine();
    void DownloadOperation_Completed(SceneLoadHandle* handle);
    void MarkLoaded();
};

} // namespace folio::StowixSceneLoader
