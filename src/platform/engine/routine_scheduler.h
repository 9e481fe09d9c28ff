// Runs timed routines and delayed calls by name in phase 4 of each frame.
#pragma once

#include "platform/engine/handle.h"
#include "platform/engine/routine.h"

#include <string>
#include <vector>

namespace folio {

class Component;
class World;
struct MethodInfo;

class RoutineScheduler {
public:
    explicit RoutineScheduler(World& world) : world(world) {}
    ~RoutineScheduler();

    RoutineHandle Start(Component& owner, TimedRoutine routine);
    // Safe at any moment, also from inside the routine itself; a stale handle does nothing.
    void Stop(RoutineHandle handle);
    bool IsRunning(RoutineHandle handle) const;
    void StopAll(Component& owner);
    void ScheduleCall(Component& owner, const MethodInfo& method, double delay);
    void DropCalls(Component& owner);

    void RunDue(); // phase 4
    size_t RunningCount() const { return running; }

    // Used by the awaitables.
    void Suspend(TimedRoutine::promise_type& p, int64_t frames, double seconds, bool bySeconds);

private:
    struct Slot {
        TimedRoutine::Handle coroutine;
        uint32_t generation = 1;
    };
    struct Waiting {
        uint32_t index, generation;
    };
    struct DelayedCall {
        HandleId owner;
        const MethodInfo* method;
        double dueTime;
        int64_t startFrame;
    };

    TimedRoutine::promise_type* Resolve(RoutineHandle h) const;
    void Resume(TimedRoutine::Handle h);
    void Finish(uint32_t index);
    bool Due(const TimedRoutine::promise_type& p) const;

    World& world;
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    std::vector<Waiting> waiting, processing;
    std::vector<DelayedCall> calls, callsProcessing;
    size_t running = 0;
};

} // namespace folio
