// Renderers, colliders and animation: headless, their state is what a session can observe.
#pragma once

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/type_registry.h"

#include <map>
#include <memory>
#include <string>

namespace folio {

class GameObject;
class World;

class SpriteRenderer : public Component {
public:
    std::shared_ptr<Sprite> sprite;
    static void Register(TypeBuilder<SpriteRenderer>& t);
};

// Named colour properties ("_Color", "_TintColor"). Each renderer owns its own copy.
struct Material {
    std::map<std::string, Color, std::less<>> colors;
    bool HasColor(std::string_view name) const { return colors.find(name) != colors.end(); }
    Color GetColor(std::string_view name) const;
    void SetColor(std::string_view name, Color c) { colors[std::string(name)] = c; }
};

template <> struct ValueTraits<Material> {
    static FieldType Type() { return {FieldKind::Material}; }
    static Value To(const Material& m) {
        auto r = std::make_shared<Record>();
        for (auto& [name, c] : m.colors)
            r->entries.emplace_back(name, Value(c));
        return std::shared_ptr<const Record>(r);
    }
    static bool From(const Value& v, Material& out, std::string& error) {
        auto* r = v.As<std::shared_ptr<const Record>>();
        if (!r || !*r)
            return false;
        Material m;
        for (auto& [name, c] : (*r)->entries) {
            auto* color = c.As<Color>();
            if (!color) {
                error = "material colour " + name + " is not a colour";
                return false;
            }
            m.SetColor(name, *color);
        }
        out = std::move(m);
        return true;
    }
};

class MeshRenderer : public Component {
public:
    Material material;
    static void Register(TypeBuilder<MeshRenderer>& t);
};

class Collider : public Component {
public:
    static void Register(TypeBuilder<Collider>&) {}
};

// Pointer press and release over colliders: a click is a press and a release over the same one.
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerDown() {}
    virtual void OnPointerUp() {}
    // Released over the collider it was pressed on.
    virtual void OnPointerClick() {}
};
// The halves of a pointer click over colliders. A press counts on an active object with an enabled
// collider; the release ends it wherever it is (over: null for nothing), and only a release over
// the object the press began on is a click. Each returns whether a handler heard it.
bool PointerDown(GameObject& object);
bool PointerUp(World& world, GameObject* over);
// A press and a release over `object`'s collider.
bool ClickObject(GameObject& object);

class Animation : public Component {
public:
    std::string clip; // the default clip
    bool playAutomatically = true;

    bool IsPlaying() const { return playing; }
    void Play() { playing = !clip.empty(); }
    void Stop() { playing = false; }
    static void Register(TypeBuilder<Animation>& t);

protected:
    void OnEnable() override {
        if (playAutomatically)
            Play();
    }
    void OnDisable() override { playing = false; }

private:
    bool playing = false;
};

} // namespace folio
