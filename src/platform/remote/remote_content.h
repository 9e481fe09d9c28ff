// The remote-content interface: locate a key, load a scene package by key, activate, release.
// Implementations call completions on the main thread, from the world's phase-4 pollers.
#pragma once

#include "platform/engine/events.h"
#include "platform/engine/scene_manager.h"

#include <memory>
#include <string>
#include <vector>

namespace folio {

enum class AsyncStatus { None = 0, Succeeded = 1, Failed = 2 };
// "None", "Succeeded", "Failed"
const char* StatusName(AsyncStatus status);

struct ResourceLocation {
    std::string text;
    const std::string& ToString() const { return text; }
};

// The handle of a look-up; the implementation fills it in.
class LocationsOperation {
public:
    bool IsValid() const { return valid; }
    bool IsDone() const { return done; }
    AsyncStatus Status() const { return status; }
    const std::vector<ResourceLocation>& Result() const { return locations; }
    const std::string& Error() const { return error; }

    void Succeed(std::vector<ResourceLocation> found);
    void Fail(std::string why);
    void Invalidate() { valid = false; }

private:
    bool valid = true;
    bool done = false;
    AsyncStatus status = AsyncStatus::None;
    std::vector<ResourceLocation> locations;
    std::string error;
};

// A scene that arrived and is held inactive until activated.
struct LoadedScene {
    std::string name;
    SceneBuilder builder;
    LoadSceneMode mode = LoadSceneMode::Single;
};

class SceneLoadHandle {
public:
    using Completion = Listener<SceneLoadHandle*>;

    bool IsValid() const { return valid; }
    bool IsDone() const { return done; }
    float PercentComplete() const { return percent; }
    AsyncStatus Status() const { return status; }
    const LoadedScene& Result() const { return scene; }
    const std::string& Error() const { return error; }
    const std::string& Key() const { return key; }
    // Called once, when the load finishes (at once if it already has).
    void OnCompleted(const Completion& c);

    // For implementations.
    explicit SceneLoadHandle(std::string k) : key(std::move(k)) {}
    void SetPercent(float p);
    void Complete(AsyncStatus s, std::string why, LoadedScene result = {});
    void Invalidate() { valid = false; }

private:
    std::string key;
    bool valid = true;
    bool done = false;
    float percent = 0;
    AsyncStatus status = AsyncStatus::None;
    LoadedScene scene;
    std::string error;
    ListenerList<Completion> completions;
};

class RemoteContent {
public:
    virtual ~RemoteContent() = default;
    virtual std::shared_ptr<LocationsOperation> LoadResourceLocations(const std::string& key) = 0;
    virtual std::shared_ptr<SceneLoadHandle> LoadScene(const std::string& key, LoadSceneMode mode,
                                                       bool activateOnLoad, int priority) = 0;
    // Asynchronous: the scene joins the world at a later end of frame.
    virtual void ActivateScene(const LoadedScene& scene) = 0;
    virtual void Release(const std::shared_ptr<SceneLoadHandle>& handle) = 0;
    // Called once a frame, in phase 4.
    virtual void Poll() = 0;
    // Whether real work (transfers, unpacking) is in flight: a headless run then keeps pace with
    // the clock instead of outrunning the network.
    virtual bool Busy() const { return false; }
};

} // namespace folio
