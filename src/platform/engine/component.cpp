/*
 * Forwards a component's requests to the world that owns its object, which does the queueing,
 * enabling and scheduling. These calls go through the object pointer, which
 * GameObject::AddComponent sets, so they can't be used from a constructor.
 */
#include "platform/engine/component.h"

#include "platform/engine/world.h"

namespace folio {

Component::~Component() = default;

World& Component::GetWorld() const {
    return object->GetWorld();
}

std::string_view Component::TypeName() const {
    return type ? std::string_view(type->name) : "Component";
}

void Component::Destroy() {
    object->GetWorld().QueueDestroy(*this);
}

void Component::SetEnabled(bool value) {
    object->GetWorld().SetEnabled(*this, value);
}

RoutineHandle Component::StartRoutine(TimedRoutine routine) {
    return GetWorld().Routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    GetWorld().Routines().Stop(handle);
}

// The name is looked up now, not when the delay ends, so an unknown one is logged at once and
// nothing is scheduled.
void Component::InvokeLater(std::string_view method, double delay) {
    const MethodInfo* m = type ? type->FindMethod(method, 0) : nullptr;
    if (!m) {
        GetWorld().Log().Write("Error: " + std::string(TypeName()) + " has no method " +
                               std::string(method));
        return;
    }
    GetWorld().Routines().ScheduleCall(*this, *m, delay);
}

} // namespace folio
