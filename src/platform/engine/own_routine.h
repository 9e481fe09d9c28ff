// Helpers for components that keep the handle of their one routine in a field.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "platform/engine/world.h"

namespace folio {

// Yields the awaiting routine's own handle without suspending it. A routine that stores this in
// its owner's field during its first step lets a reset inside that same step find and stop it.
struct CurrentRoutine {
    RoutineHandle handle;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(TimedRoutine::Handle h) noexcept {
        handle = h.promise().handle;
        return false;
    }
    RoutineHandle await_resume() const noexcept { return handle; }
};

// The handle a start returned, or none when the routine already ended inside its first step: a
// field must never go on naming a routine that no longer runs.
inline RoutineHandle KeepIfRunning(const Component& owner, RoutineHandle handle) {
    return owner.GetWorld().Routines().IsRunning(handle) ? handle : RoutineHandle{};
}

} // namespace folio
