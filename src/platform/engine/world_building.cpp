// The building half of the world: template and scene trees made into objects, their fields set,
// their events wired and their paths resolved, all before any lifecycle step runs.
//
// A new tree is "held" while it is built: CreateObject marks only its top object held, and nothing
// below a held object counts as active or runs a step. Fields may name any object of the tree (or,
// for a scene, of any of its roots), so every object must exist before a path resolves; only then
// is the tree released (Spawn, SpawnAll) and its steps run, parent before children.
#include "platform/engine/game_object_tree.h"
#include "platform/engine/template.h"
#include "platform/engine/world.h"

#include <functional>
#include <optional>

namespace folio {

namespace {

struct PendingField {
    Component* component;
    const FieldAssignment* assignment;
};
struct PendingWiring {
    Component* component;
    const EventWiring* wiring;
};
using Lookup = std::function<GameObject*(const std::string&)>;

// One build: the objects made, and what waits for every object to exist.
struct Build {
    std::vector<PendingField> fields;
    std::vector<PendingWiring> wirings;
    std::vector<const ComponentEntry*> configured;
    std::vector<Component*> configuredComponents;
};

// Resolves path references against `lookup` (the scene or the template root).
bool ResolveValue(const Value& in, Value& out, const Lookup& lookup, std::string& error) {
    if (auto* p = in.As<PathRef>()) {
        GameObject* o = lookup(p->path);
        if (!o) {
            error = "unresolved path " + p->path;
            return false;
        }
        out = o;
        return true;
    }
    if (auto* a = in.As<Value::Array>()) {
        Value::Array r(a->size());
        for (size_t i = 0; i < a->size(); ++i)
            if (!ResolveValue((*a)[i], r[i], lookup, error))
                return false;
        out = std::move(r);
        return true;
    }
    out = in;
    return true;
}

void WireSetActive(const EventWiring& w, Component& c, GameObject& target,
                   const ListenerEntry& entry) {
    Ref<GameObject> targetRef(&target);
    bool hasArg = entry.hasArg;
    Value arg = entry.arg;
    w.field->wire(&c, [targetRef, hasArg, arg](std::span<const Value> values) {
        GameObject* o = targetRef.Get();
        const Value& v = hasArg ? arg : (values.empty() ? arg : values[0]);
        if (o && v.Is<bool>())
            o->SetActive(*v.As<bool>());
    });
}

void Wire(World& world, Component& c, const EventWiring& w, const Lookup& lookup) {
    for (const ListenerEntry& entry : w.listeners) {
        GameObject* target = lookup(entry.target.path);
        std::string where = std::string(c.TypeName()) + "." + w.field->name;
        if (!target) {
            world.Log().Write("Error: " + where + ": unresolved path " + entry.target.path);
            continue;
        }
        if (entry.typeName.empty()) { // the object's own SetActive
            WireSetActive(w, c, *target, entry);
            continue;
        }
        const TypeInfo* type = TypeRegistry::Instance().Find(entry.typeName);
        Component* comp = type ? target->GetComponent(*type) : nullptr;
        size_t argc = entry.hasArg ? 1 : (w.field->type.element ? 1 : 0);
        const MethodInfo* method = type ? type->FindMethod(entry.method, argc) : nullptr;
        if (!comp || !method) {
            world.Log().Write("Error: " + where + ": cannot call " + entry.typeName + "." +
                              entry.method + " on " + entry.target.path);
            continue;
        }
        Ref<Component> compRef(comp);
        World* wp = &world;
        bool hasArg = entry.hasArg;
        Value arg = entry.arg;
        w.field->wire(&c, [compRef, method, hasArg, arg, wp](std::span<const Value> values) {
            Component* receiver = compRef.Get();
            if (!receiver)
                return;
            std::string error;
            if (hasArg)
                method->invoke(receiver, std::span<const Value>(&arg, 1), error);
            else
                method->invoke(receiver, values, error);
            if (!error.empty())
                wp->Log().Write("Error: " + method->name + ": " + error);
        });
    }
}

GameObject& BuildTree(World& world, const TemplateNode& node, GameObject* parent, Scene* scene,
                      Build& build) {
    GameObject& o = world.CreateObject(node.name, parent, scene);
    o.SetLocalPosition(node.position);
    o.SetLocalRotation(node.rotation);
    o.SetLocalScale(node.scale);
    o.SetRect(node.rect);
    o.SetActive(node.active);
    for (const ComponentEntry& entry : node.components) {
        if (!entry.type || !entry.type->createComponent)
            continue;
        Component* c = o.AddComponent(entry.type->createComponent());
        c->SetEnabled(entry.enabled);
        for (auto& f : entry.fields)
            build.fields.push_back({c, &f});
        for (auto& w : entry.events)
            build.wirings.push_back({c, &w});
        if (entry.configure) {
            build.configured.push_back(&entry);
            build.configuredComponents.push_back(c);
        }
    }
    for (const TemplateNode& child : node.children)
        BuildTree(world, child, &o, nullptr, build);
    return o;
}

void ApplyFields(World& world, const Build& build, const Lookup& lookup) {
    for (auto& pf : build.fields) {
        const FieldInfo* f = pf.assignment->field;
        if (!f || !f->set)
            continue;
        std::string error;
        Value resolved;
        if (!ResolveValue(pf.assignment->value, resolved, lookup, error) ||
            !f->set(pf.component, resolved, error)) {
            world.Log().Write("Error: " + std::string(pf.component->TypeName()) + "." + f->name +
                              ": " + (error.empty() ? "value of the wrong kind" : error));
        }
    }
    for (auto& pw : build.wirings)
        Wire(world, *pw.component, *pw.wiring, lookup);
    for (size_t i = 0; i < build.configured.size(); ++i)
        build.configured[i]->configure(*build.configuredComponents[i]);
}

// Paths are resolved against the built roots only, through an index made at the first lookup.
void ResolveAndConfigure(World& world, const Build& build, std::span<GameObject* const> roots) {
    std::optional<PathIndex> index;
    Lookup lookup = [&](const std::string& path) {
        if (!index)
            index.emplace(roots);
        return index->Find(path);
    };
    ApplyFields(world, build, lookup);
}

} // namespace

GameObject* World::Instantiate(const TemplateNode& node, GameObject* parent, Scene* scene) {
    Build build;
    GameObject* root = &BuildTree(*this, node, parent, scene, build);
    ResolveAndConfigure(*this, build, std::span<GameObject* const>(&root, 1));
    Spawn(*root);
    return root;
}

void World::BuildScene(Scene& scene, const std::vector<TemplateNode>& nodes) {
    Build build;
    std::vector<GameObject*> roots;
    roots.reserve(nodes.size());
    for (auto& node : nodes)
        roots.push_back(&BuildTree(*this, node, nullptr, &scene, build));
    ResolveAndConfigure(*this, build, roots);
    SpawnAll(roots);
}

} // namespace folio
