/*
 * Steps coroutines and delayed calls against the world's frame count and clock. Start puts a
 * coroutine in a slot and runs it to its first wait; the awaitable calls Suspend, which notes when
 * it is due and queues it, and RunDue resumes it from there. Queue entries and handles name a slot
 * by index and generation, so they go stale by themselves when Finish frees the slot. Delayed
 * calls wait in a queue of their own, run after the routines.
 */
#include "platform/engine/routine_scheduler.h"

#include "platform/compat/shortest_decimal.h"
#include "platform/engine/type_registry.h"
#include "platform/engine/world.h"

#include <cstdlib>

namespace folio {
namespace {
// Sums of frame times carry rounding error: a wait due at 3.0 s also ends in a frame at
// 2.9999999995 s.
constexpr double kTimeTolerance = 1e-9;
} // namespace

double DecimalSeconds(float seconds) {
    return std::strtod(ShortestDecimal(seconds).c_str(), nullptr);
}

void WaitFrame::await_suspend(TimedRoutine::Handle h) const {
    h.promise().scheduler->Suspend(h.promise(), 1, 0, false);
}

void WaitSeconds::await_suspend(TimedRoutine::Handle h) const {
    h.promise().scheduler->Suspend(h.promise(), 1, seconds, true);
}

// Destroys the coroutines directly and not through Finish, so no owner is touched here.
RoutineScheduler::~RoutineScheduler() {
    for (auto& s : slots)
        if (s.coroutine)
            s.coroutine.destroy();
}

RoutineHandle RoutineScheduler::Start(Component& owner, TimedRoutine routine) {
    TimedRoutine::Handle h = routine.Release();
    if (!h)
        return {};
    uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.push_back({});
    }
    slots[index].coroutine = h;
    RoutineHandle handle{index, slots[index].generation};
    auto& p = h.promise();
    p.scheduler = this;
    p.owner = &owner;
    p.handle = handle;
    ++owner.routineCount;
    ++running;
    // The first stretch runs inside Start, before the caller has the handle. A routine that never
    // waits is finished by then, and the returned handle is set but already stale.
    Resume(h);
    return handle;
}

TimedRoutine::promise_type* RoutineScheduler::Resolve(RoutineHandle h) const {
    if (!h || h.index >= slots.size())
        return nullptr;
    const Slot& s = slots[h.index];
    if (s.generation != h.generation || !s.coroutine)
        return nullptr;
    return &s.coroutine.promise();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    auto* p = Resolve(handle);
    return p && !p->stopRequested;
}

void RoutineScheduler::Resume(TimedRoutine::Handle h) {
    auto& p = h.promise();
    p.running = true;
    // While running is set, Stop only leaves a request, since a coroutine must not be destroyed
    // while it executes.
    h.resume();
    p.running = false;
    if (p.error) {
        std::string what = "unknown error";
        try {
            std::rethrow_exception(p.error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        world.Log().Write("Exception in routine of " + std::string(p.owner->TypeName()) + ": " +
                          what);
        p.stopRequested = true;
    }
    // The promise lives in the coroutine's frame, so p must not be used after Finish; the error is
    // logged before it for the same reason.
    if (h.done() || p.stopRequested)
        Finish(p.handle.index);
}

void RoutineScheduler::Finish(uint32_t index) {
    Slot& s = slots[index];
    if (!s.coroutine)
        return;
    Component* owner = s.coroutine.promise().owner;
    s.coroutine.destroy();
    s.coroutine = {};
    // Zero is skipped on wrap-around because a handle with generation 0 counts as unset.
    if (++s.generation == 0)
        s.generation = 1;
    freeSlots.push_back(index);
    --owner->routineCount;
    --running;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    auto* p = Resolve(handle);
    if (!p)
        return;
    p->stopRequested = true;
    // A running routine is destroyed by whoever resumed it, once it yields.
    if (!p->running)
        Finish(handle.index);
}

void RoutineScheduler::StopAll(Component& owner) {
    // The count lets the scan end early. A routine that is stopping its own owner is only marked
    // here, so it stays counted until it yields.
    for (uint32_t i = 0; i < slots.size() && owner.routineCount > 0; ++i) {
        auto& s = slots[i];
        if (s.coroutine && s.coroutine.promise().owner == &owner)
            Stop({i, s.generation});
    }
}

void RoutineScheduler::Suspend(TimedRoutine::promise_type& p, int64_t frames, double seconds,
                               bool bySeconds) {
    p.dueFrame = world.Frame() + frames;
    // A due time of -1 means that only the frame counts. WaitSeconds(1.0) in frame 10 at 2.0 s
    // gives frame 11 and 3.0 s, and both must be reached.
    p.dueTime = bySeconds ? world.Time() + seconds : -1;
    waiting.push_back({p.handle.index, p.handle.generation});
}

bool RoutineScheduler::Due(const TimedRoutine::promise_type& p) const {
    if (world.Frame() < p.dueFrame)
        return false;
    return p.dueTime < 0 || world.Time() >= p.dueTime - kTimeTolerance;
}

void RoutineScheduler::RunDue() {
    // After the swap, routines that wait again during this pass join the other list, so they
    // neither run twice in a frame nor disturb this loop.
    processing.swap(waiting);
    for (const Waiting& w : processing) {
        if (w.index >= slots.size())
            continue;
        Slot& s = slots[w.index];
        // The slot may have been freed or reused since: an entry {3, 1} no longer matches once
        // slot 3 is at generation 2.
        if (s.generation != w.generation || !s.coroutine)
            continue;
        auto& p = s.coroutine.promise();
        if (p.stopRequested)
            continue;
        if (!Due(p)) {
            waiting.push_back(w);
            continue;
        }
        Resume(s.coroutine);
    }
    processing.clear();

    if (calls.empty())
        return;
    callsProcessing.swap(calls);
    for (const DelayedCall& c : callsProcessing) {
        // The frame test makes even a call with zero delay wait for a later frame.
        bool due = world.Frame() > c.startFrame && world.Time() >= c.dueTime - kTimeTolerance;
        if (!due) {
            calls.push_back(c);
            continue;
        }
        // The owner is kept as a handle, so a call whose component is gone is dropped without
        // being invoked.
        auto* comp = static_cast<Component*>(HandleTable::Instance().Resolve(c.owner));
        if (!comp)
            continue;
        std::string error;
        c.method->invoke(comp, {}, error);
        if (!error.empty())
            world.Log().Write("Error: " + c.method->name + ": " + error);
    }
    callsProcessing.clear();
}

void RoutineScheduler::ScheduleCall(Component& owner, const MethodInfo& method, double delay) {
    calls.push_back({owner.Handle(), &method, world.Time() + delay, world.Frame()});
}

void RoutineScheduler::DropCalls(Component& owner) {
    std::erase_if(calls, [&](const DelayedCall& c) { return c.owner == owner.Handle(); });
}

} // namespace folio
