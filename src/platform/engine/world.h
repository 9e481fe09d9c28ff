// World: owns the open scenes and runs the frame. Phases of frame n (time n·dt):
//   1 first-frame steps, in the order the components were enabled
//   2 input (session script or tracker reports, taps)
//   3 per-frame steps of enabled components on active objects
//   4 the remote-content system's callbacks, then timed routines and delayed calls that are due
//   5 end of frame: destructions, scene loads and activations, then end-of-frame checks
#pragma once

#include "platform/ar/camera_intrinsics.h"
#include "platform/engine/application.h"
#include "platform/engine/debug_log.h"
#include "platform/engine/game_object.h"
#include "platform/engine/preferences.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine_scheduler.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/template.h"
#include "platform/engine/type_registry.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace folio {

class RemoteContent;

class World {
public:
    explicit World(double fixedDeltaTime = 1.0 / 60.0);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- scenes and objects ----
    Scene& CreateScene(std::string name);
    const std::vector<std::unique_ptr<Scene>>& Scenes() const { return scenes; }
    Scene* ActiveScene() const { return scenes.empty() ? nullptr : scenes.front().get(); }
    // A new object, held (no lifecycle steps) until Spawn is called on it or its root.
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr,
                             Scene* scene = nullptr);
    // Releases a held object and runs the lifecycle steps of its tree.
    void Spawn(GameObject& object);
    // Releases held roots together: all are active before the first of their steps runs.
    void SpawnAll(std::span<GameObject* const> roots);
    // Building (world_building.cpp): a template's tree under `parent` (or as a root of `scene`),
    // its references resolved from the template's root, then its steps; it keeps its placement.
    GameObject* Instantiate(const TemplateNode& node, GameObject* parent, Scene* scene = nullptr);
    GameObject* Instantiate(const Template& t, GameObject* parent) {
        return Instantiate(t.root, parent);
    }
    // A whole scene: every object made and its paths resolved, then the steps of all roots.
    void BuildScene(Scene& scene, const std::vector<TemplateNode>& roots);
    // "/Root/Child" across the open scenes; the first match in hierarchy order.
    GameObject* Find(std::string_view path) const;

    // ---- the frame ----
    void Step();                  // fixed frame time
    void Step(double measuredDt); // real-time runs
    int64_t Frame() const { return frame; }
    double Time() const { return time; }
    float DeltaTime() const { return static_cast<float>(deltaTime); }
    double FixedDeltaTime() const { return fixedDt; }

    // ---- services ----
    DebugLog& Log() { return log; }
    Preferences& Prefs() { return prefs; }
    Application& App() { return app; }
    SceneManager& SceneLoader() { return sceneManager; }
    RoutineScheduler& Routines() { return routines; }
    RemoteContent* Remote() const { return remote; }
    // The object a pointer press began on, over its collider, until the pointer is released.
    Ref<GameObject>& PointerPressed() { return pointerPressed; }
    void SetRemote(RemoteContent* r) { remote = r; }
    // The intrinsics of the camera the tracker sees while one drives tracking; else none.
    const std::optional<CameraIntrinsics>& TrackedCamera() const { return trackedCamera; }
    void SetTrackedCamera(std::optional<CameraIntrinsics> c) { trackedCamera = c; }

    // Phase hooks of the host (the `folio` command, tests).
    std::function<void()> inputPhase;
    std::vector<std::function<void()>> pollers; // phase 4, before routines
    std::function<void()> endOfFrame;           // after destructions and scene loads
    std::function<void(const GameObject&, bool created)> objectTrace;

    // ---- used by objects and components ----
    void QueueDestroy(GameObject& o);
    void QueueDestroy(Component& c);
    void SetActive(GameObject& o, bool value);
    void SetEnabled(Component& c, bool value);
    void AttachComponent(GameObject& o, Component& c);
    void DestroyAllScenes(); // disable and destruction steps of everything, now

    // Enabled components of a live-tracked type on active objects (see WorldView), in no set order.
    std::span<Component* const> Live(const TypeInfo& type) const;
    // Changes whenever the live list of `type` gains or loses a member.
    uint64_t LiveVersion(const TypeInfo& type) const;

private:
    friend class GameObject;
    struct LiveList {
        std::vector<Component*> members;
        uint64_t version = 0;
    };
    void AddLive(Component& c);
    void RemoveLive(Component& c);

    void RunPhases();
    void RunFirstFrameSteps();
    void RunFrameSteps();
    void RunEndOfFrame();
    void FlushDestructions();

    void MarkActive(GameObject& o, bool active);
    void RunActivation(GameObject& o);
    void RunDeactivation(GameObject& o);
    void RunCreateAndEnable(Component& c);
    void RunEnable(Component& c);
    void RunDisable(Component& c);
    void RunDestroySteps(GameObject& o);
    void RunDestroySteps(Component& c);
    void Forget(Component& c);
    void CompactFrameList();
    template <class F> void Guard(Component& c, const char* step, F&& f);

    double fixedDt;
    int64_t frame = 0;
    double time = 0;
    double deltaTime;
    std::vector<std::unique_ptr<Scene>> scenes;
    std::vector<HandleId> firstFrameQueue;
    std::vector<Component*> frameList; // components with a per-frame step; null once destroyed
    bool frameListHasHoles = false;
    std::vector<HandleId> destroyQueue;
    std::vector<LiveList> liveLists; // by TypeInfo::liveList
    DebugLog log;
    Preferences prefs;
    Application app;
    SceneManager sceneManager;
    RoutineScheduler routines;
    RemoteContent* remote = nullptr;
    Ref<GameObject> pointerPressed;
    std::optional<CameraIntrinsics> trackedCamera;
};

template <class T> T* GameObject::AddComponent() {
    return static_cast<T*>(AddComponent(Component::Make<T>()));
}

} // namespace folio
