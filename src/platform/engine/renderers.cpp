/*
 * Registers what scripts and scene data can reach on these components, delivers pointer presses
 * and plays keyed animation. PointerDown stores the pressed object in the world; PointerUp takes
 * it out again and tells a plain release from a click. Play stamps a start time that OnFrame
 * measures from, so the pose depends on world time and not on how many frames have run.
 */
#include "platform/engine/renderers.h"

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace folio {

Color Material::GetColor(std::string_view name) const {
    auto it = colors.find(name);
    return it == colors.end() ? Color::White() : it->second;
}

float Material::GetFloat(std::string_view name, float fallback) const {
    auto it = floats.find(name);
    return it == floats.end() ? fallback : it->second;
}

void SpriteRenderer::Register(TypeBuilder<SpriteRenderer>& t) {
    t.Field("sprite", &SpriteRenderer::sprite);
    t.Field("size", &SpriteRenderer::size);
    t.Field("color", &SpriteRenderer::color);
}

void Collider::Register(TypeBuilder<Collider>& t) {
    t.Field("center", &Collider::center);
    t.Field("size", &Collider::size);
}

void MeshRenderer::Register(TypeBuilder<MeshRenderer>& t) {
    // Scene data and scripts reach colours as "material._Color" through the value below.
    t.Property(
        "material", [](const MeshRenderer& r) { return r.material; },
        [](MeshRenderer& r, const Material& m) { r.material = m; });
    t.Field("mesh", &MeshRenderer::mesh);
    t.Field("mainTexture", &MeshRenderer::mainTexture);
    t.Field("castShadows", &MeshRenderer::castShadows);
}

namespace {

bool TakesPointer(const GameObject& object) {
    if (!object.ActiveInHierarchy())
        return false;
    Collider* collider = object.GetComponent<Collider>();
    return collider && collider->IsActiveAndEnabled();
}

// Walks by index and reads the size afresh each turn, because a handler may add components and so
// invalidate iterators.
template <class F> bool ToHandlers(GameObject& object, F&& call) {
    bool any = false;
    for (size_t i = 0; i < object.Components().size(); ++i) {
        Component* c = object.Components()[i].get();
        if (auto* h = dynamic_cast<PointerClickHandler*>(c); h && c->IsActiveAndEnabled()) {
            call(*h);
            any = true;
        }
    }
    return any;
}

} // namespace

bool PointerDown(GameObject& object) {
    World& world = object.GetWorld();
    // An earlier press is forgotten first, so a press refused below leaves no old object behind
    // for PointerUp to click.
    world.PointerPressed().Reset();
    if (!TakesPointer(object))
        return false;
    world.PointerPressed() = &object;
    return ToHandlers(object, [](PointerClickHandler& h) { h.OnPointerDown(); });
}

bool PointerUp(World& world, GameObject* over) {
    GameObject* pressed = world.PointerPressed().Get();
    world.PointerPressed().Reset();
    if (!pressed)
        return false;
    bool any = ToHandlers(*pressed, [](PointerClickHandler& h) { h.OnPointerUp(); });
    // The release above needs no collider, but the click does, and release handlers may have just
    // disabled it.
    if (over == pressed && TakesPointer(*pressed))
        any |= ToHandlers(*pressed, [](PointerClickHandler& h) { h.OnPointerClick(); });
    return any;
}

bool ClickObject(GameObject& object) {
    bool down = PointerDown(object);
    // PointerUp stands left of || so that it runs even when the press was already heard.
    return PointerUp(object.GetWorld(), &object) || down;
}

void Animation::Play() {
    playing = clip != nullptr; // "" names every animation of a glTF model
    if (playing)
        startedAt = GetWorld().Time();
}

void Animation::OnFrame() {
    // A clip without tracks leaves before the end check, so reaching its length does not stop it
    // here.
    if (!playing || !clip->HasTracks())
        return;
    double elapsed = GetWorld().Time() - startedAt;
    // Applied before the end check: with a length of 2 s, a frame at 2.1 s still writes a pose,
    // and then playing ends.
    clip->Apply(Object(), clip->LocalTime(elapsed));
    if (!clip->loop && elapsed >= clip->length)
        playing = false;
}

void Animation::Register(TypeBuilder<Animation>& t) {
    t.Field("clip", &Animation::clip);
    t.Field("playAutomatically", &Animation::playAutomatically);
    t.Property("isPlaying", [](const Animation& a) { return a.IsPlaying(); });
    t.Method<&Animation::Play>("Play");
    t.Method<&Animation::Stop>("Stop");
}

} // namespace folio
