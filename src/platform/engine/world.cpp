// The one written lifecycle: every step of every component runs from here.
#include "platform/engine/world.h"

#include "platform/engine/template.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace folio {

// deltaTime starts as the fixed step, so objects spawned before the first Step already read a
// usable frame length.
World::World(double fixedDeltaTime)
    : fixedDt(fixedDeltaTime), deltaTime(fixedDeltaTime), sceneManager(*this), routines(*this) {}

// Runs in the body, while the log and the scheduler that the destruction steps use still exist;
// members are destroyed only after it.
World::~World() {
    DestroyAllScenes();
    // Destruction steps may have queued more; nothing of this world outlives it.
    FlushDestructions();
}

// Scenes are held by pointer, so the returned reference stays good when the list grows. The first
// scene in the list is the one ActiveScene reports.
Scene& World::CreateScene(std::string name) {
    scenes.push_back(std::make_unique<Scene>(*this, std::move(name)));
    return *scenes.back();
}

GameObject& World::CreateObject(std::string name, GameObject* parent, Scene* scene) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& o = *owned;
    // Only the top of a new tree is held; objects below a held one wait with it.
    o.held = !parent || !parent->IsUnderHeld();
    // With a parent, the scene argument is ignored: only a root records its scene. A root made
    // without one goes to the first open scene, and one named "Scene" is created if none is open.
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
    // Under an inactive parent the object is released but runs nothing; its steps come when
    // SetActive on an ancestor reaches it.
    bool parentActive = o.parent ? o.parent->activeInHierarchy : true;
    if (parentActive && o.activeSelf) {
        MarkActive(o, true);
        RunActivation(o);
    }
}

void World::SpawnAll(std::span<GameObject* const> roots) {
    // Every root is active before the first step runs, so a step may find any object of the scene.
    for (GameObject* o : roots) {
        o->held = false;
        if (o->activeSelf)
            MarkActive(*o, true);
    }
    // Checked again because a step of an earlier root may have deactivated this one.
    for (GameObject* o : roots)
        if (o->activeInHierarchy)
            RunActivation(*o);
}

GameObject* World::Find(std::string_view path) const {
    if (path.empty() || path[0] != '/')
        return nullptr;
    path.remove_prefix(1);
    auto slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    // "/Table/Leg" splits into root "Table" and rest "Leg"; "/Table" leaves rest empty and returns
    // the root itself. If a matching root lacks the rest, the search goes on, as another root may
    // share its name.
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
    // Sets flags only and runs no step, so callers can mark a whole tree before any of its code
    // runs. Children that are switched off or held are skipped with all below them.
    o.activeInHierarchy = active;
    for (auto& child : o.children)
        if (child->activeSelf && !child->held)
            MarkActive(*child, active);
}

void World::RunActivation(GameObject& o) {
    // Indexed loops: a step may add components or children while we walk.
    for (size_t i = 0; i < o.components.size(); ++i) {
        // A step may deactivate the object, which ends the walk here. A component added by a step
        // may already have been started by AttachComponent; the created and enableRan flags keep
        // it from starting twice.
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
        // Set before OnCreate, so a SetEnabled call from inside it takes effect at once. If
        // OnCreate turns the component on that way, enableRan is already true below and OnEnable
        // does not run again.
        c.created = true;
        if (c.hasFrameStep) {
            c.frameIndex = uint32_t(frameList.size());
            frameList.push_back(&c);
        }
        Guard(c, "OnCreate", [&] { c.OnCreate(); });
    }
    if (c.enabledSelf && !c.enableRan && c.object->activeInHierarchy)
        RunEnable(c);
}

void World::RunEnable(Component& c) {
    // State is updated before the step runs: OnEnable finds the component in its live list, and if
    // it disables itself, RunDisable sees a standing enable step and pairs it with OnDisable.
    c.enableRan = true;
    AddLive(c);
    if (c.hasFirstFrameStep && !c.firstFrameRan && !c.firstFrameQueued) {
        c.firstFrameQueued = true;
        firstFrameQueue.push_back(c.Handle());
    } else if (!c.hasFirstFrameStep) {
        // With no first-frame step to wait for, this lets RunFrameSteps use the same test for
        // every component.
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
    // Constant-time removal: the last member fills the gap, so order is not kept. Removing A from
    // A, B, C leaves C, B, with C's liveIndex now 0.
    Component* last = list.members.back();
    list.members[c.liveIndex] = last;
    last->liveIndex = c.liveIndex;
    list.members.pop_back();
    ++list.version;
}

// The span points into the list itself, so enabling or disabling a component of this type can
// invalidate it during a walk.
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
        // Deactivation stops routines even on a component that was already disabled;
        // SetEnabled(false) does not stop them.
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
    // While held, only the flag is stored; Spawn or SpawnAll acts on it once the tree is complete.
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
    // Before creation the flag is enough, since RunCreateAndEnable reads it when the object first
    // becomes active.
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

// ---- the frame ----

void World::Step() {
    ++frame;
    time = double(frame) * fixedDt; // computed, never summed: no drift over long runs
    deltaTime = fixedDt;
    RunPhases();
}

void World::Step(double measuredDt) {
    ++frame;
    // Frame lengths vary here, so time is a running sum. A fixed Step sets time from the frame
    // count instead and drops that sum.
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
        // The queue keeps handles because a component may be freed between being enabled and this
        // phase.
        auto* c = static_cast<Component*>(HandleTable::Instance().Resolve(firstFrameQueue[i]));
        if (!c)
            continue;
        // Cleared even if the step is then skipped, so a component disabled before its first frame
        // queues again when next enabled.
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
    // The count is taken once: components created during this pass are appended and wait for the
    // next frame.
    for (size_t i = 0, n = frameList.size(); i < n; ++i) {
        Component* c = frameList[i];
        if (c && c->enableRan && c->firstFrameRan)
            Guard(*c, "OnFrame", [c] { c->OnFrame(); });
    }
}

void World::RunEndOfFrame() {
    FlushDestructions();
    sceneManager.CompleteDueLoads();
    // Completing a load can queue destructions of its own; they are finished before the endOfFrame
    // hook looks at the world.
    FlushDestructions();
    if (endOfFrame)
        endOfFrame();
}

// An exception is logged and goes no further, so the remaining components still get their steps.
// Flags set before the call stand, so a failed OnCreate is not tried again.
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
    // A component may be queued both by itself and through its object; this flag makes its steps
    // run once.
    c.destroyStepsRan = true;
    if (c.enableRan && c.object->activeInHierarchy)
        RunDisable(c);
    if (c.routineCount)
        routines.StopAll(c);
    routines.DropCalls(c);
    // A component whose object never became active had no OnCreate, so it gets no OnDestroy.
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
    if (c.hasFrameStep && c.created && c.frameIndex < frameList.size() &&
        frameList[c.frameIndex] == &c) {
        // The slot is emptied, not erased, so the frameIndex of the other components stays right
        // until CompactFrameList.
        frameList[c.frameIndex] = nullptr;
        frameListHasHoles = true;
    }
}

namespace {
// Moves the marked entries of each list out in one pass per list, so a flush of n objects costs
// O(n) however many siblings they had.
template <class T, class Owner>
void MoveOutMarked(std::vector<std::vector<std::unique_ptr<T>>*>& lists,
                   std::vector<std::unique_ptr<T>>& out, Owner&& marked) {
    // Each doomed sibling adds the same list, so three siblings give three equal pointers;
    // duplicates are dropped to scan it once.
    std::sort(lists.begin(), lists.end());
    lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
    for (auto* list : lists) {
        auto keep = list->begin();
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (marked(**it))
                out.push_back(std::move(*it));
            else
                *keep++ = std::move(*it);
        }
        list->erase(keep, list->end());
    }
}
} // namespace

void World::CompactFrameList() {
    size_t keep = 0;
    // Keeps creation order: A, null, B becomes A, B with indexes 0 and 1.
    for (Component* c : frameList) {
        if (!c)
            continue;
        c->frameIndex = uint32_t(keep);
        frameList[keep++] = c;
    }
    frameList.resize(keep);
    frameListHasHoles = false;
}

void World::FlushDestructions() {
    // Destruction steps may destroy more; those run in this same flush.
    while (!destroyQueue.empty()) {
        std::vector<HandleId> batch;
        // Taking the queue away first lets steps add to destroyQueue without disturbing the walk;
        // the outer loop picks those up as the next batch.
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
        std::vector<std::vector<std::unique_ptr<GameObject>>*> objectLists;
        std::vector<std::vector<std::unique_ptr<Component>>*> componentLists;
        for (HandleId id : batch) {
            Handleable* h = HandleTable::Instance().Resolve(id);
            if (auto* o = dynamic_cast<GameObject*>(h)) {
                // destroyQueued would not do as the mark: a step of this batch may have set it on
                // a sibling whose own steps have not run yet.
                o->detaching = true;
                objectLists.push_back(o->parent ? &o->parent->children : &o->GetScene()->roots);
            } else if (auto* c = dynamic_cast<Component*>(h)) {
                c->detaching = true;
                componentLists.push_back(&c->object->components);
            }
        }
        // Moving an owning pointer leaves the object in place, so the lists collected above stay
        // valid even when a parent and its child, or an object and its component, are in the same
        // batch.
        MoveOutMarked(objectLists, deadObjects, [](const GameObject& o) { return o.detaching; });
        MoveOutMarked(componentLists, deadComponents,
                      [](const Component& c) { return c.detaching; });
        // Freed last: every destruction step of the batch could still reach its neighbours.
    }
    if (frameListHasHoles)
        CompactFrameList();
}

void World::DestroyAllScenes() {
    // Queueing the roots is enough, as RunDestroySteps goes down through their children.
    for (auto& scene : scenes)
        for (auto& root : scene->roots)
            QueueDestroy(*root);
    std::vector<std::unique_ptr<Scene>> closing;
    FlushDestructions();
    // Only emptied scenes close; one that gained a root during the flush stays open. The closed
    // ones are freed on return, after their empty slots have left the list.
    for (auto& s : scenes)
        if (s->roots.empty())
            closing.push_back(std::move(s));
    scenes.erase(std::remove(scenes.begin(), scenes.end(), nullptr), scenes.end());
}

} // namespace folio
