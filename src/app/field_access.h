// `Type.field` as scripts name it, going on into the value: `MeshRenderer.material._TintColor`,
// `Type.list[2]`, `Transform.localPosition.y` or `[1]`, `material._Color[3]`. "Transform" is the
// pseudo-type of every object.
#pragma once

#include "platform/engine/game_object.h"
#include "platform/engine/type_registry.h"

#include <optional>
#include <string>
#include <vector>

namespace folio::app {

struct ValueStep {
    std::string member;          // material colour, vector or colour component
    std::optional<size_t> index; // array entry
};

struct FieldAccess {
    const TypeInfo* type = nullptr;
    const FieldInfo* field = nullptr;
    std::vector<ValueStep> steps;
    FieldType leaf; // the kind of what the whole access reads
};

// Checks the text against the registry.
bool ParseFieldAccess(const std::string& text, FieldAccess& out, std::string& error);
// "Button" on an object: its first component of the type, or the object itself for Transform.
// Null when the object has none.
void* FindTarget(GameObject& object, const TypeInfo& type);
bool ReadAccess(GameObject& object, const FieldAccess& access, Value& out, std::string& error);
// Writes the whole field, or one part of it (read, change, write back).
bool WriteAccess(GameObject& object, const FieldAccess& access, const Value& value,
                 std::string& error);

} // namespace folio::app
