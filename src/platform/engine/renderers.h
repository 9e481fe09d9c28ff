// Renderers, colliders and animation: headless, their state is what a session can observe.
#pragma once

#include "platform/engine/animation_clip.h"
#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/type_registry.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace folio {

class GameObject;
class World;

class SpriteRenderer : public Component {
public:
    std::shared_ptr<Sprite> sprite;
    std::vector<float> size; // [w, h] in metres; empty: 0.1 m high at the sprite's aspect
    Color color = Color::White();
    static void Register(TypeBuilder<SpriteRenderer>& t);
};

// Named colour properties ("_Color", "_TintColor", "_KeyColor") and numbers ("_KeyThreshold",
// "_KeySmoothing"). Each renderer owns its own copy.
struct Material {
    std::map<std::string, Color, std::less<>> colors;
    std::map<std::string, float, std::less<>> floats;
    bool HasColor(std::string_view name) const { return colors.find(name) != colors.end(); }
    Color GetColor(std::string_view name) const;
    void SetColor(std::string_view name, Color c) { colors[std::string(name)] = c; }
    float GetFloat(std::string_view name, float fallback) const;
};

template <> struct ValueTraits<Material> {
    static FieldType Type() { return {FieldKind::Material}; }
    static Value To(const Material& m) {
        auto r = std::make_shared<Record>();
        for (auto& [name, c] : m.colors)
            r->entries.emplace_back(name, Value(c));
        for (auto& [name, f] : m.floats)
            r->entries.emplace_back(name, Value(double(f)));
        return std::shared_ptr<const Record>(r);
    }
    static bool From(const Value& v, Material& out, std::string& error) {
        auto* r = v.As<std::shared_ptr<const Record>>();
        if (!r || !*r)
            return false;
        Material m;
        for (auto& [name, c] : (*r)->entries) {
            if (c.IsNumber()) {
                m.floats[name] = static_cast<float>(c.Number());
                continue;
            }
            auto* color = c.As<Color>();
            if (!color) {
                error = "material property " + name + " is neither a colour nor a number";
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
    std::shared_ptr<Mesh> mesh;          // none: nothing to draw
    std::shared_ptr<Sprite> mainTexture; // multiplies the material colour
    bool castShadows = true;             // a soft shadow on the page of its image target
    static void Register(TypeBuilder<MeshRenderer>& t);
};

// A box for the pointer; an empty `size` takes the bounds of the object's mesh or sprite.
class Collider : public Component {
public:
    Vector3 center;
    std::vector<float> size; // [x, y, z]
    static void Register(TypeBuilder<Collider>& t);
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
    // The default clip: a glTF animation of the model below, or keyed fields from a book file.
    std::shared_ptr<AnimationClip> clip;
    bool playAutomatically = true;

    bool IsPlaying() const { return playing; }
    void Play();
    // Engine time of the latest Play, from which a playing clip is sampled.
    double StartedAt() const { return startedAt; }
    void Stop() { playing = false; }
    static void Register(TypeBuilder<Animation>& t);

protected:
    void OnEnable() override {
        if (playAutomatically)
            Play();
    }
    void OnDisable() override { playing = false; }
    // Keyed fields are written here; a glTF animation is sampled by whoever draws the model.
    void OnFrame() override;

private:
    bool playing = false;
    double startedAt = 0;
};

} // namespace folio
