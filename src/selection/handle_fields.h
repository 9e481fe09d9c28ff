// Scene-load handles kept in component fields: registered read-only, they read as set or not.
#pragma once

#include "platform/engine/scene_manager.h"
#include "platform/engine/type_registry.h"
#include "platform/remote/remote_content.h"

#include <memory>
#include <string>

namespace folio {

// Lets a built-in load handle sit in a registered field. Reading it gives a bool for whether the
// pointer is set, which says nothing about how far the load has come.
template <> struct ValueTraits<std::shared_ptr<SceneLoadOperation>> {
    static FieldType Type() { return {FieldKind::Opaque}; }
    static Value To(const std::shared_ptr<SceneLoadOperation>& op) { return op != nullptr; }
    // Writing fails with an error text and leaves the stored handle as it was.
    static bool From(const Value&, std::shared_ptr<SceneLoadOperation>&, std::string& error) {
        error = "set by code only";
        return false;
    }
};

// The same rules for a remote load handle: a load that has failed still reads as true while its
// handle is held.
template <> struct ValueTraits<std::shared_ptr<SceneLoadHandle>> {
    static FieldType Type() { return {FieldKind::Opaque}; }
    static Value To(const std::shared_ptr<SceneLoadHandle>& h) { return h != nullptr; }
    static bool From(const Value&, std::shared_ptr<SceneLoadHandle>&, std::string& error) {
        error = "set by code only";
        return false;
    }
};

} // namespace folio
