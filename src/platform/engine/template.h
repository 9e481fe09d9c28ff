// Templates: object trees held in memory, instantiated under a parent. Scene files are read into
// the same form, so one builder makes scenes and instances alike.
#pragma once

#include "platform/engine/assets.h"
#include "platform/engine/math.h"
#include "platform/engine/rect_layout.h"
#include "platform/engine/value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace folio {

class Component;
struct FieldInfo;
struct TypeInfo;

// A listener wired in data: call `method` of the first `typeName` component on the target object,
// or the object's own SetActive when typeName is empty. Without `arg` the event's value is passed.
struct ListenerEntry {
    PathRef target;
    std::string typeName;
    std::string method;
    bool hasArg = false;
    Value arg;
};

struct FieldAssignment {
    const FieldInfo* field = nullptr;
    Value value; // may hold PathRefs, resolved per build
};

struct EventWiring {
    const FieldInfo* field = nullptr;
    std::vector<ListenerEntry> listeners;
};

struct ComponentEntry {
    ComponentEntry() = default;
    explicit ComponentEntry(const TypeInfo* t) : type(t) {}

    const TypeInfo* type = nullptr;
    bool enabled = true;
    std::vector<FieldAssignment> fields;
    std::vector<EventWiring> events;
    // Code-built templates may configure the new component directly (after the fields).
    std::function<void(Component&)> configure;
};

struct TemplateNode {
    std::string name;
    bool active = true;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::One();
    RectLayout rect;
    std::vector<ComponentEntry> components;
    std::vector<TemplateNode> children;
};

struct Template : Asset {
    TemplateNode root;
};

} // namespace folio
