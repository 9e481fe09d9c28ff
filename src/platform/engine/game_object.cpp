/*
 * Keeps the object tree and converts between local and world placement. Parents own their children
 * and a scene owns its roots, so SetParent moves ownership as well as the link. Only local values
 * are stored; world position, rotation and scale are worked out up the parent chain on each call.
 * Activation, destruction and component attachment are handed to the world.
 */
#include "platform/engine/game_object.h"

#include "platform/engine/scene.h"
#include "platform/engine/world.h"

namespace folio {

GameObject::GameObject(World& w, std::string n) : world(&w), name(std::move(n)) {}

GameObject::~GameObject() {
    // Children first, then components: nothing below outlives its parent.
    children.clear();
    components.clear();
}

// Only a root carries the scene pointer; SetParent nulls it on an object that gains a parent.
Scene* GameObject::GetScene() const {
    const GameObject* o = this;
    while (o->parent)
        o = o->parent;
    return o->scene;
}

bool GameObject::IsUnderHeld() const {
    for (const GameObject* o = this; o; o = o->parent)
        if (o->held)
            return true;
    return false;
}

void GameObject::SetActive(bool value) {
    world->SetActive(*this, value);
}

void GameObject::Destroy() {
    world->QueueDestroy(*this);
}

void GameObject::SetParent(GameObject* newParent, bool keepWorldPlacement) {
    if (newParent == parent)
        return;
    for (GameObject* p = newParent; p; p = p->parent)
        if (p == this)
            return; // never under itself
    // World placement and scene are read before the move, because both depend on the old parent
    // chain.
    Vector3 worldPos = Position();
    Quaternion worldRot = Rotation();
    Vector3 worldScale = LossyScale();
    Scene* ownScene = GetScene();

    auto& from = parent ? parent->children : ownScene->roots;
    std::unique_ptr<GameObject> self;
    for (auto it = from.begin(); it != from.end(); ++it) {
        if (it->get() == this) {
            // Ownership is taken out before the empty slot is erased; erasing a filled slot would
            // destroy this object.
            self = std::move(*it);
            from.erase(it);
            break;
        }
    }
    bool wasActive = activeInHierarchy;
    parent = newParent;
    if (newParent) {
        scene = nullptr;
        newParent->children.push_back(std::move(self));
    } else {
        // An object that loses its parent becomes a root of the scene it was already in.
        scene = ownScene;
        ownScene->roots.push_back(std::move(self));
    }
    if (keepWorldPlacement) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vector3 parentScale = parent ? parent->LossyScale() : Vector3::One();
        // World scale 6 under a parent of scale 2 gives local scale 3. A zero parent scale can't
        // be divided out, so the world value is kept as the local one.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        localScale = {div(worldScale.x, parentScale.x), div(worldScale.y, parentScale.y),
                      div(worldScale.z, parentScale.z)};
    }
    // Active needs the object's own flag, no held object on the way up, and an active parent if
    // there is one. The activation steps run only if this differs from the state before the move.
    bool nowActive = activeSelf && !IsUnderHeld() && (!parent || parent->activeInHierarchy);
    if (wasActive != nowActive) {
        // Moving under an inactive parent deactivates, and the other way round.
        world->MarkActive(*this, nowActive);
        if (nowActive)
            world->RunActivation(*this);
        else
            world->RunDeactivation(*this);
    }
}

GameObject* GameObject::FindChild(std::string_view childName) const {
    for (auto& c : children)
        if (c->name == childName)
            return c.get();
    return nullptr;
}

GameObject* GameObject::FindPath(std::string_view path) const {
    // The first match in hierarchy order: a name may repeat among siblings.
    auto slash = path.find('/');
    // Without a slash, the whole path is the head. For "A/B", if the first A has no B below it,
    // the search goes on to the next sibling named A.
    std::string_view head = path.substr(0, slash);
    for (auto& c : children) {
        if (c->name != head)
            continue;
        if (slash == std::string_view::npos)
            return c.get();
        if (auto* found = c->FindPath(path.substr(slash + 1)))
            return found;
    }
    return nullptr;
}

std::string GameObject::Path() const {
    if (!parent)
        return "/" + name;
    return parent->Path() + "/" + name;
}

Matrix4 GameObject::LocalToWorld() const {
    Matrix4 local = Matrix4::TRS(localPosition, localRotation, localScale);
    return parent ? parent->LocalToWorld() * local : local;
}

Vector3 GameObject::Position() const {
    return parent ? parent->LocalToWorld().MultiplyPoint(localPosition) : localPosition;
}

Quaternion GameObject::Rotation() const {
    return parent ? (parent->Rotation() * localRotation).Normalized() : localRotation;
}

Vector3 GameObject::LossyScale() const {
    // Multiplies scales axis by axis and ignores rotations between the levels.
    return parent ? Vector3::Scale(parent->LossyScale(), localScale) : localScale;
}

void GameObject::SetPosition(Vector3 worldPosition) {
    if (!parent) {
        localPosition = worldPosition;
        return;
    }
    // Invert the parent's placement: rotate back, then divide the scale.
    Vector3 d = parent->Rotation().Inverse() * (worldPosition - parent->Position());
    // With an unrotated parent at x = 10 and scale 2, world x = 14 leaves a difference of 4 and a
    // local x of 2. An axis with zero scale gets 0.
    Vector3 s = parent->LossyScale();
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    localPosition = {div(d.x, s.x), div(d.y, s.y), div(d.z, s.z)};
}

void GameObject::SetRotation(Quaternion worldRotation) {
    localRotation = parent ? (parent->Rotation().Inverse() * worldRotation).Normalized()
                           : worldRotation.Normalized();
}

void GameObject::Rotate(Vector3 eulerDegrees) {
    // The turn is multiplied on the right, so it is about the object's own axes as already
    // rotated.
    localRotation = (localRotation * Quaternion::Euler(eulerDegrees)).Normalized();
}

void GameObject::LookAt(Vector3 worldTarget, Vector3 up) {
    Vector3 dir = worldTarget - Position();
    // A target at the object's own position gives no direction, so the rotation is left as it is.
    if (dir.Length() < 1e-6f)
        return;
    SetRotation(Quaternion::LookRotation(dir, up));
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    Component* c = component.get();
    // The back pointer and the owning list are set before the world is told, since the component
    // reaches its world through its object.
    c->object = this;
    components.push_back(std::move(component));
    world->AttachComponent(*this, *c);
    return c;
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
    // Returns the first match in the order components were added; a type without an isInstance
    // test matches nothing.
    for (auto& c : components)
        if (type.isInstance && type.isInstance(static_cast<const Component*>(c.get())))
            return c.get();
    return nullptr;
}

} // namespace folio
