// Small builders for the content tests: templates made in code and objects looked up by name.
#pragma once

#include "platform/engine/world.h"

#include <functional>
#include <memory>
#include <string>

namespace folio::test {

// The type is looked up by name in the registry at the call. `configure` is optional and is stored
// in the entry for later.
inline ComponentEntry Entry(const char* type, std::function<void(Component&)> configure = {}) {
    ComponentEntry entry(TypeRegistry::Instance().Find(type));
    entry.configure = std::move(configure);
    return entry;
}

// Children are passed by value, so calls can be nested to write a whole tree in one expression.
inline TemplateNode Node(std::string name, std::vector<ComponentEntry> components = {},
                         std::vector<TemplateNode> children = {}) {
    TemplateNode node;
    node.name = std::move(name);
    node.components = std::move(components);
    node.children = std::move(children);
    return node;
}

// The name is built first because the root is moved away afterwards: Spread0 gives
// templates/Spread0.json.
inline std::shared_ptr<Template> MakeTemplate(TemplateNode root) {
    auto t = std::make_shared<Template>();
    t->name = "templates/" + root.name + ".json";
    t->root = std::move(root);
    return t;
}

// Looks at direct children alone; deeper descendants do not count.
inline size_t CountChildrenNamed(const GameObject& parent, const std::string& name) {
    size_t n = 0;
    for (auto& child : parent.Children())
        n += child->Name() == name;
    return n;
}

} // namespace folio::test
