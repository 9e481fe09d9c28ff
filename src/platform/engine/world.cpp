// The one written lifecycle: every step of every component runs from here.
#include "platform/engine/world.h"

#include "platform/engine/template.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace folio {

World::World(double fixedDeltaTime)
    : fixedDt(fixedDeltaTime), deltaTime(fixedDeltaTime), sceneManager(*this), routines(*this) {}

World::~World() {
    DestroyAllScenes();
    // Destruction steps may have queued more; nothing of this world outlives it.
    FlushDestructions();
}

Scene& World::CreateScene(std::string name) {
    scenes.push_back(std::make_unique<Scene>(*this, std::move(name)));
    return *scenes.back();
}

GameObject& World::CreateObject(std::string name, GameObject* parent, Scene* scene) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& o = *owned;
    // Only the top of a new tree is held; objects below a held one wait with it.
    o.held = !parent || !parent->IsUnderHeld();
    if (parent) {
        o.parent = parent;
        parent->children.push_back(std::move(owned));
    } else {
        if (!scene)
            scene = scenes.empty() ? &CreateScene("Scene") : scenes.front().get();
        o.scene = scene;
        scene->roots.push_back(std::move(owned));
    }
    return o;
}

void World::Spawn(GameObject& o) {
    if (!o.held)
        return;
    o.held = false;
    bool parentActive = o.parent ? o.parent->activeInHierarchy : true;
    if (parentActive && o.activeSelf) {
        MarkActive(o, true);
        RunActivation(o);
    }
}

GameObject* World::Find(std::string_view path) const {
    if (path.empty() || path[0] != '/')
        return nullptr;
    path.remove_prefix(1);
    auto slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (auto& scene : scenes) {
        for (auto& root : scene->roots) {
            if (root->name != rootName)
                continue;
            if (rest.empty())
                return root.get();
            if (auto* found = root->FindPath(rest))
                return found;
        }
    }
    return nullptr;
}

// ---- activation ----

void World::MarkActive(GameObject& o, bool active) {
    o.activeInHierarchy = active;
    for (auto& child : o.children)
        if (child->activeSelf && !child->held)
            MarkActive(*child, active);
}

void World::RunActivation(GameObject& o) {
    // Indexed loops: a step may add components or children while we walk.
    for (size_t i = 0; i < o.components.size(); ++i) {
        if (!o.activeInHierarchy)
            return;
        RunCreateAndEnable(*o.components[i]);
    }
    for (size_t i = 0; i < o.children.size(); ++i) {
        GameObject& child = *o.children[i];
        if (o.activeInHierarchy && child.activeInHierarchy)
            RunActivation(child);
    }
}

void World::RunCreateAndEnable(Component& c) {
    if (c.destroyQueued && !c.created)
        return;
    if (!c.created) {
        c.created = true;
        if (c.hasFrameStep)
            frameList.push_back(&c);
        Guard(c, "OnCreate", [&] { c.OnCreate(); });
    }
    if (c.enabledSelf && !c.enableRan && c.object->activeInHierarchy)
        RunEnable(c);
}

void World::RunEnable(Component& c) {
    c.enableRan = true;
    AddLive(c);
    if (c.hasFirstFrameStep && !c.firstFrameRan && !c.firstFrameQueued) {
        c.firstFrameQueued = true;
        firstFrameQueue.push_back(c.Handle());
    } else if (!c.hasFirstFrameStep) {
        c.firstFrameRan = true;
    }
    Guard(c, "OnEnable", [&] { c.OnEnable(); });
}

void World::RunDisable(Component& c) {
    if (!c.enableRan)
        return;
    c.enableRan = false;
    RemoveLive(c);
    Guard(c, "OnDisable", [&] { c.OnDisable(); });
}

// A component is in its type's live list exactly while its enable step stands (enableRan).
void World::AddLive(Component& c) {
    if (!c.type || c.type->liveList < 0)
        return;
    if (liveLists.size() <= size_t(c.type->liveList))
        liveLists.resize(c.type->liveList + 1);
    LiveList& list = liveLists[c.type->liveList];
    c.liveIndex = uint32_t(list.members.size());
    list.members.push_back(&c);
    ++list.version;
}

void World::RemoveLive(Component& c) {
    if (!c.type || c.type->liveList < 0)
        return;
    LiveList& list = liveLists[c.type->liveList];
    Component* last = list.members.back();
    list.members[c.liveIndex] = last;
    last->liveIndex = c.liveIndex;
    list.members.pop_back();
    ++list.version;
}

std::span<Component* const> World::Live(const TypeInfo& type) const {
    if (type.liveList < 0 || size_t(type.liveList) >= liveLists.size())
        return {};
    return liveLists[type.liveList].members;
}

uint64_t World::LiveVersion(const TypeInfo& type) const {
    if (type.liveList < 0 || size_t(type.liveList) >= liveLists.size())
        return 0;
    return liveLists[type.liveList].version;
}

void World::RunDeactivation(GameObject& o) {
    for (size_t i = 0; i < o.components.size(); ++i) {
        Component& c = *o.components[i];
        RunDisable(c);
        if (c.routineCount)
            routines.StopAll(c);
    }
    for (size_t i = 0; i < o.children.size(); ++i) {
        GameObject& child = *o.children[i];
        if (!child.activeInHierarchy && child.activeSelf && !child.held)
            RunDeactivation(child);
    }
}

void World::SetActive(GameObject& o, bool value) {
    if (o.activeSelf == value)
        return;
    o.activeSelf = value;
    if (o.held)
        return;
    bool parentActive = o.parent ? o.parent->activeInHierarchy : true;
    if (!parentActive)
        return;
    MarkActive(o, value);
    if (value)
        RunActivation(o);
    else
        RunDeactivation(o);
}

void World::SetEnabled(Component& c, bool value) {
    if (c.enabledSelf == value)
        return;
    c.enabledSelf = value;
    if (!c.object->activeInHierarchy || !c.created)
        return;
    if (value)
        RunEnable(c);
    else
        RunDisable(c);
}

void World::AttachComponent(GameObject& o, Component& c) {
    if (o.activeInHierarchy)
        RunCreateAndEnable(c);
}

// ---- building ----

namespace {
struct PendingField {
    Component* component;
    const FieldAssignment* assignment;
};
struct PendingWiring {
    Component* component;
    const EventWiring* wiring;
};

GameObject* FindFrom(GameObject& root, const std::string& path) {
    // "/RootName/Child/..." where RootName is the build root's own name.
    std::string_view p = path;
    if (p.empty() || p[0] != '/')
        return nullptr;
    p.remove_prefix(1);
    auto slash = p.find('/');
    if (p.substr(0, slash) != root.Name())
        return nullptr;
    if (slash == std::string_view::npos)
        return &root;
    return root.FindPath(p.substr(slash + 1));
}
} // namespace

// Resolves path references against `lookup` (the scene or the template root).
static bool ResolveValue(const Value& in, Value& out,
                         const std::function<GameObject*(const std::string&)>& lookup,
                         std::string& error) {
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

static void Wire(World& world, Component& c, const EventWiring& w,
                 const std::function<GameObject*(const std::string&)>& lookup) {
    for (const ListenerEntry& entry : w.listeners) {
        GameObject* target = lookup(entry.target.path);
        std::string where = std::string(c.TypeName()) + "." + w.field->name;
        if (!target) {
            world.Log().Write("Error: " + where + ": unresolved path " + entry.target.path);
            continue;
        }
        Ref<GameObject> targetRef(target);
        bool hasArg = entry.hasArg;
        Value arg = entry.arg;
        if (entry.typeName.empty()) { // the object's own SetActive
            w.field->wire(&c, [targetRef, hasArg, arg](std::span<const Value> values) {
                GameObject* o = targetRef.Get();
                const Value& v = hasArg ? arg : (values.empty() ? arg : values[0]);
                if (o && v.Is<bool>())
                    o->SetActive(*v.As<bool>());
            });
            continue;
        }
        const TypeInfo* type = TypeRegistry::Instance().Find(entry.typeName);
        Component* comp = type ? target->GetComponent(*type) : nullptr;
        size_t argc = hasArg ? 1 : (w.field->type.element ? 1 : 0);
        const MethodInfo* method = type ? type->FindMethod(entry.method, argc) : nullptr;
        if (!comp || !method) {
            world.Log().Write("Error: " + where + ": cannot call " + entry.typeName + "." +
                              entry.method + " on " + entry.target.path);
            continue;
        }
        Ref<Component> compRef(comp);
        World* wp = &world;
        w.field->wire(&c, [compRef, method, hasArg, arg, wp](std::span<const Value> values) {
            Component* target = compRef.Get();
            if (!target)
                return;
            std::string error;
            if (hasArg)
                method->invoke(target, std::span<const Value>(&arg, 1), error);
            else
                method->invoke(target, values, error);
            if (!error.empty())
                wp->Log().Write("Error: " + method->name + ": " + error);
        });
    }
}

static GameObject& BuildTree(World& world, const TemplateNode& node, GameObject* parent,
                             Scene* scene, std::vector<PendingField>& fields,
                             std::vector<PendingWiring>& wirings) {
    GameObject& o = world.CreateObject(node.name, parent, scene);
    o.SetLocalPosition(node.position);
    o.SetLocalRotation(node.rotation);
    o.SetLocalScale(node.scale);
    o.SetActive(node.active);
    for (const ComponentEntry& entry : node.components) {
        if (!entry.type || !entry.type->createComponent)
            continue;
        Component* c = o.AddComponent(entry.type->createComponent());
        c->SetEnabled(entry.enabled);
        for (auto& f : entry.fields)
            fields.push_back({c, &f});
        for (auto& w : entry.events)
            wirings.push_back({c, &w});
    }
    for (const TemplateNode& child : node.children)
        BuildTree(world, child, &o, nullptr, fields, wirings);
    return o;
}

static void ApplyFields(World& world, const std::vector<PendingField>& fields,
                        const std::vector<PendingWiring>& wirings,
                        const std::vector<const ComponentEntry*>& configured,
                        const std::vector<Component*>& configuredComps,
                        const std::function<GameObject*(const std::string&)>& lookup) {
    for (auto& pf : fields) {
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
    for (auto& pw : wirings)
        Wire(world, *pw.component, *pw.wiring, lookup);
    for (size_t i = 0; i < configured.size(); ++i)
        configured[i]->configure(*configuredComps[i]);
}

static void CollectConfigured(const TemplateNode& node, GameObject& o,
                              std::vector<const ComponentEntry*>& entries,
                              std::vector<Component*>& comps) {
    size_t ci = 0;
    for (const ComponentEntry& entry : node.components) {
        if (!entry.type || !entry.type->createComponent)
            continue;
        if (entry.configure) {
            entries.push_back(&entry);
            comps.push_back(o.Components()[ci].get());
        }
        ++ci;
    }
    for (size_t i = 0; i < node.children.size(); ++i)
        CollectConfigured(node.children[i], *o.Child(i), entries, comps);
}

GameObject* World::Instantiate(const TemplateNode& node, GameObject* parent, Scene* scene) {
    std::vector<PendingField> fields;
    std::vector<PendingWiring> wirings;
    GameObject& root = BuildTree(*this, node, parent, scene, fields, wirings);
    std::vector<const ComponentEntry*> entries;
    std::vector<Component*> comps;
    CollectConfigured(node, root, entries, comps);
    ApplyFields(*this, fields, wirings, entries, comps,
                [&root](const std::string& p) { return FindFrom(root, p); });
    Spawn(root);
    return &root;
}

void World::BuildScene(Scene& scene, const std::vector<TemplateNode>& nodes) {
    std::vector<PendingField> fields;
    std::vector<PendingWiring> wirings;
    std::vector<GameObject*> roots;
    for (auto& node : nodes)
        roots.push_back(&BuildTree(*this, node, nullptr, &scene, fields, wirings));
    std::vector<const ComponentEntry*> entries;
    std::vector<Component*> comps;
    for (size_t i = 0; i < nodes.size(); ++i)
        CollectConfigured(nodes[i], *roots[i], entries, comps);
    auto lookup = [&scene](const std::string& p) -> GameObject* {
        std::string_view v = p;
        if (v.empty() || v[0] != '/')
            return nullptr;
        v.remove_prefix(1);
        auto slash = v.find('/');
        for (auto& r : scene.Roots()) {
            if (r->Name() != v.substr(0, slash))
                continue;
            if (slash == std::string_view::npos)
                return r.get();
            if (auto* f = r->FindPath(v.substr(slash + 1)))
                return f;
        }
        return nullptr;
    };
    ApplyFields(*this, fields, wirings, entries, comps, lookup);
    // Every object exists before any step runs.
    for (GameObject* r : roots)
        Spawn(*r);
}

// ---- the frame ----

void World::Step() {
    ++frame;
    time = double(frame) * fixedDt; // computed, never summed: no drift over long runs
    deltaTime = fixedDt;
    RunPhases();
}

void World::Step(double measuredDt) {
    ++frame;
    time += measuredDt;
    deltaTime = measuredDt;
    RunPhases();
}

void World::RunPhases() {
    RunFirstFrameSteps();
    if (inputPhase)
        inputPhase();
    RunFrameSteps();
    for (auto& poll : pollers)
        poll();
    routines.RunDue();
    RunEndOfFrame();
}

void World::RunFirstFrameSteps() {
    // Components enabled during this phase join it: their first frame is still before any per-frame
    // step.
    for (size_t i = 0; i < firstFrameQueue.size(); ++i) {
        auto* c = static_cast<Component*>(HandleTable::Instance().Resolve(firstFrameQueue[i]));
        if (!c)
            continue;
        c->firstFrameQueued = false;
        // One already on its way out never starts.
        if (c->firstFrameRan || !c->enableRan || c->destroyQueued || c->object->destroyQueued)
            continue;
        c->firstFrameRan = true;
        Guard(*c, "OnFirstFrame", [&] { c->OnFirstFrame(); });
    }
    firstFrameQueue.clear();
}

void World::RunFrameSteps() {
    for (size_t i = 0, n = frameList.size(); i < n; ++i) {
        Component* c = frameList[i];
        if (c && c->enableRan && c->firstFrameRan)
            Guard(*c, "OnFrame", [c] { c->OnFrame(); });
    }
}

void World::RunEndOfFrame() {
    FlushDestructions();
    sceneManager.CompleteDueLoads();
    FlushDestructions();
    if (endOfFrame)
        endOfFrame();
}

template <class F> void World::Guard(Component& c, const char* step, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        log.Write("Exception in " + std::string(c.TypeName()) + "." + step + ": " + e.what());
    } catch (...) {
        log.Write("Exception in " + std::string(c.TypeName()) + "." + step);
    }
}

// ---- destruction ----

void World::QueueDestroy(GameObject& o) {
    if (o.destroyQueued)
        return;
    o.destroyQueued = true;
    destroyQueue.push_back(o.Handle());
}

void World::QueueDestroy(Component& c) {
    if (c.destroyQueued)
        return;
    c.destroyQueued = true;
    destroyQueue.push_back(c.Handle());
}

void World::RunDestroySteps(Component& c) {
    if (c.destroyStepsRan)
        return;
    c.destroyStepsRan = true;
    if (c.enableRan && c.object->activeInHierarchy)
        RunDisable(c);
    if (c.routineCount)
        routines.StopAll(c);
    routines.DropCalls(c);
    if (c.created)
        Guard(c, "OnDestroy", [&] { c.OnDestroy(); });
    Forget(c);
}

void World::RunDestroySteps(GameObject& o) {
    if (o.destroyStepsRan)
        return;
    o.destroyStepsRan = true;
    if (objectTrace)
        objectTrace(o, false);
    for (size_t i = 0; i < o.components.size(); ++i)
        RunDestroySteps(*o.components[i]);
    for (size_t i = 0; i < o.children.size(); ++i)
        RunDestroySteps(*o.children[i]);
}

void World::Forget(Component& c) {
    if (c.hasFrameStep && c.created) {
        auto it = std::find(frameList.begin(), frameList.end(), &c);
        if (it != frameList.end()) {
            *it = nullptr;
            frameListHasHoles = true;
        }
    }
}

static void DetachFromParent(GameObject& o, std::vector<std::unique_ptr<GameObject>>& out) {
    auto& siblings =
        o.Parent() ? const_cast<std::vector<std::unique_ptr<GameObject>>&>(o.Parent()->Children())
                   : const_cast<std::vector<std::unique_ptr<GameObject>>&>(o.GetScene()->Roots());
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        if (it->get() == &o) {
            out.push_back(std::move(*it));
            siblings.erase(it);
            return;
        }
    }
}

void World::FlushDestructions() {
    // Destruction steps may destroy more; those run in this same flush.
    while (!destroyQueue.empty()) {
        std::vector<HandleId> batch;
        batch.swap(destroyQueue);
        std::vector<std::unique_ptr<GameObject>> deadObjects;
        std::vector<std::unique_ptr<Component>> deadComponents;
        for (HandleId id : batch) {
            Handleable* h = HandleTable::Instance().Resolve(id);
            if (auto* o = dynamic_cast<GameObject*>(h)) {
                RunDestroySteps(*o);
            } else if (auto* c = dynamic_cast<Component*>(h)) {
                RunDestroySteps(*c);
            }
        }
        for (HandleId id : batch) {
            Handleable* h = HandleTable::Instance().Resolve(id);
            if (auto* o = dynamic_cast<GameObject*>(h)) {
                DetachFromParent(*o, deadObjects);
            } else if (auto* c = dynamic_cast<Component*>(h)) {
                auto& list = c->object->components;
                for (auto it = list.begin(); it != list.end(); ++it) {
                    if (it->get() == c) {
                        deadComponents.push_back(std::move(*it));
                        list.erase(it);
                        break;
                    }
                }
            }
        }
        // Freed last: every destruction step of the batch could still reach its neighbours.
    }
    if (frameListHasHoles) {
        frameList.erase(std::remove(frameList.begin(), frameList.end(), nullptr), frameList.end());
        frameListHasHoles = false;
    }
}

void World::DestroyAllScenes() {
    for (auto& scene : scenes)
        for (auto& root : scene->roots)
            QueueDestroy(*root);
    std::vector<std::unique_ptr<Scene>> closing;
    FlushDestructions();
    for (auto& s : scenes)
        if (s->roots.empty())
            closing.push_back(std::move(s));
    scenes.erase(std::remove(scenes.begin(), scenes.end(), nullptr), scenes.end());
}

} // namespace folio
