// GameObject: a named node of a scene with a transform, ordered children and ordered components.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/rect_layout.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace folio {

class Scene;
class World;
struct TypeInfo;

class GameObject : public Handleable {
public:
    GameObject(World& world, std::string name);
    ~GameObject() override;

    const std::string& Name() const { return name; }
    void SetName(std::string n) { name = std::move(n); }
    World& GetWorld() const { return *world; }
    Scene* GetScene() const;

    // Activation
    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const { return activeInHierarchy; }
    void SetActive(bool value);

    // Hierarchy
    GameObject* Parent() const { return parent; }
    size_t ChildCount() const { return children.size(); }
    GameObject* Child(size_t i) const { return children[i].get(); }
    const std::vector<std::unique_ptr<GameObject>>& Children() const { return children; }
    // Moves this object under `newParent` (null: a root of its scene), at the end of its children.
    void SetParent(GameObject* newParent, bool keepWorldPlacement = true);
    GameObject* FindChild(std::string_view childName) const;
    // Finds by a path of names below this object: "A/B".
    GameObject* FindPath(std::string_view path) const;
    std::string Path() const; // "/Root/Child"
    bool IsDestroyQueued() const { return destroyQueued; }
    void Destroy();
    // True while this object or an ancestor is still under construction.
    bool IsUnderHeld() const;

    // Transform
    Vector3 LocalPosition() const { return localPosition; }
    Quaternion LocalRotation() const { return localRotation; }
    Vector3 LocalScale() const { return localScale; }
    void SetLocalPosition(Vector3 p) { localPosition = p; }
    void SetLocalRotation(Quaternion q) { localRotation = q.Normalized(); }
    void SetLocalScale(Vector3 s) { localScale = s; }
    Vector3 LocalEulerAngles() const { return localRotation.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 degrees) { localRotation = Quaternion::Euler(degrees); }

    // Placement on a canvas (ignored off canvases).
    const RectLayout& Rect() const { return rect; }
    void SetRect(const RectLayout& r) { rect = r; }

    Matrix4 LocalToWorld() const;
    Vector3 Position() const;
    Quaternion Rotation() const;
    Vector3 LossyScale() const;
    void SetPosition(Vector3 worldPosition);
    void SetRotation(Quaternion worldRotation);
    // Turns about the object's own axes by Euler degrees (Z, then X, then Y).
    void Rotate(Vector3 eulerDegrees);
    // Turns the forward axis toward a world position, up as close to `up` as it allows.
    void LookAt(Vector3 worldTarget, Vector3 up = Vector3::Up());

    // Components
    template <class T> T* AddComponent();
    Component* AddComponent(std::unique_ptr<Component> component);
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }
    template <class T> T* GetComponent() const;
    Component* GetComponent(const TypeInfo& type) const;
    // On this object, then its ancestors, nearest first.
    template <class T> T* GetComponentInParent() const;
    // On this object and its active descendants, in hierarchy order.
    template <class T> void GetComponentsInChildren(std::vector<T*>& out) const;
    template <class T> T* GetComponentInChildren() const;

private:
    friend class World;
    friend class Scene;

    World* world;
    Scene* scene = nullptr; // set on roots; children ask their root
    std::string name;
    bool activeSelf = true;
    bool activeInHierarchy = false;
    bool held = false; // under construction: no lifecycle steps run until spawned
    bool destroyQueued = false;
    bool destroyStepsRan = false;
    bool detaching = false; // leaving its parent in the current flush of destructions
    GameObject* parent = nullptr;
    std::vector<std::unique_ptr<GameObject>> children;
    std::vector<std::unique_ptr<Component>> components;
    Vector3 localPosition;
    Quaternion localRotation;
    Vector3 localScale = Vector3::One();
    RectLayout rect;
};

template <class T> T* GameObject::GetComponent() const {
    for (auto& c : components)
        if (auto* t = dynamic_cast<T*>(c.get()))
            return t;
    return nullptr;
}

template <class T> T* GameObject::GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent)
        if (auto* t = o->GetComponent<T>())
            return t;
    return nullptr;
}

template <class T> void GameObject::GetComponentsInChildren(std::vector<T*>& out) const {
    for (auto& c : components)
        if (auto* t = dynamic_cast<T*>(c.get()))
            out.push_back(t);
    for (auto& child : children)
        if (child->activeInHierarchy)
            child->GetComponentsInChildren(out);
}

template <class T> T* GameObject::GetComponentInChildren() const {
    if (auto* t = GetComponent<T>())
        return t;
    for (auto& child : children)
        if (child->activeInHierarchy)
            if (auto* t = child->GetComponentInChildren<T>())
                return t;
    return nullptr;
}

template <class T> T* Component::GetComponent() const {
    return object->GetComponent<T>();
}

} // namespace folio
