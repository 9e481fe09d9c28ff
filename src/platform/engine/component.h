// Component: the base of every behaviour attached to a scene object.
// Lifecycle steps, in the order the world runs them (see world.cpp for the one written sequence):
//   OnCreate      once, the first time its object is active in the hierarchy
//   OnEnable      each time it becomes enabled on an object active in the hierarchy
//   OnFirstFrame  once, in phase 1 of the frame after it was first enabled
//   OnFrame       every frame while enabled and active (only types that override it are visited)
//   OnDisable     when enabled-and-active stops being true
//   OnDestroy     at the end of the frame it was destroyed in, if OnCreate ran
#pragma once

#include "platform/engine/handle.h"
#include "platform/engine/routine.h"

#include <memory>
#include <string_view>
#include <type_traits>

namespace folio {

class GameObject;
class World;
struct TypeInfo;

class Component : public Handleable {
public:
    Component() = default;
    ~Component() override;

    GameObject& Object() const { return *object; }
    World& GetWorld() const;
    const TypeInfo* Type() const { return type; }
    std::string_view TypeName() const;

    bool Enabled() const { return enabledSelf; }
    void SetEnabled(bool value);
    // Enabled and on an object active in the hierarchy, with OnEnable run.
    bool IsActiveAndEnabled() const { return enableRan; }
    bool IsDestroyQueued() const { return destroyQueued; }
    bool IsCreated() const { return created; }
    // Destroys this component alone, at the end of the frame.
    void Destroy();

    // Timed routines: the first step runs inside the call.
    RoutineHandle StartRoutine(TimedRoutine routine);
    void StopRoutine(RoutineHandle handle);
    // Calls a registered method of this component by name, `delay` seconds from now.
    void InvokeLater(std::string_view method, double delay);
    void InvokeLater(std::string_view method, float delay) {
        InvokeLater(method, DecimalSeconds(delay));
    }

    template <class T> T* GetComponent() const;

    // A new component of type T with its type info and step flags set (defined in type_registry.h).
    template <class T> static std::unique_ptr<Component> Make();

protected:
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnFirstFrame() {}
    virtual void OnFrame() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class World;
    friend class GameObject;
    friend class RoutineScheduler;

    GameObject* object = nullptr;
    const TypeInfo* type = nullptr;
    bool enabledSelf = true;
    bool created = false;
    bool enableRan = false;
    bool firstFrameRan = false;
    bool firstFrameQueued = false;
    bool destroyQueued = false;
    bool destroyStepsRan = false;
    bool detaching = false; // leaving its object in the current flush of destructions
    bool hasFrameStep = false;
    bool hasFirstFrameStep = false;
    uint32_t routineCount = 0;
    uint32_t liveIndex = 0;  // place in the world's live list of its type, while enabled
    uint32_t frameIndex = 0; // place in the world's per-frame list, once created
};

// Whether T overrides a step: the member names Component's own unless T declares one. Components
// declare their step overrides protected (or public) so that this probe can see them.
template <class T> struct StepProbe : T {
    using T::OnFirstFrame;
    using T::OnFrame;
};
template <class T>
inline constexpr bool kHasFrameStep =
    !std::is_same_v<decltype(&StepProbe<T>::OnFrame), void (Component::*)()>;
template <class T>
inline constexpr bool kHasFirstFrameStep =
    !std::is_same_v<decltype(&StepProbe<T>::OnFirstFrame), void (Component::*)()>;

} // namespace folio
