#include "platform/engine/renderers.h"

#include "platform/engine/game_object.h"

namespace folio {

Color Material::GetColor(std::string_view name) const {
    auto it = colors.find(name);
    return it == colors.end() ? Color::White() : it->second;
}

void SpriteRenderer::Register(TypeBuilder<SpriteRenderer>& t) {
    t.Field("sprite", &SpriteRenderer::sprite);
}

void MeshRenderer::Register(TypeBuilder<MeshRenderer>& t) {
    // Scene data and scripts reach colours as "material._Color" through the value below.
    t.Property(
        "material", [](const MeshRenderer& r) { return r.material; },
        [](MeshRenderer& r, const Material& m) { r.material = m; });
}

bool ClickObject(GameObject& object) {
    if (!object.ActiveInHierarchy())
        return false;
    Collider* collider = object.GetComponent<Collider>();
    if (!collider || !collider->IsActiveAndEnabled())
        return false;
    bool any = false;
    for (auto& c : object.Components()) {
        if (auto* h = dynamic_cast<PointerClickHandler*>(c.get()); h && c->IsActiveAndEnabled()) {
            h->OnPointerDown();
            h->OnPointerUp();
            h->OnPointerClick();
            any = true;
        }
    }
    return any;
}

void Animation::Register(TypeBuilder<Animation>& t) {
    t.Field("clip", &Animation::clip);
    t.Field("playAutomatically", &Animation::playAutomatically);
    t.Property("isPlaying", [](const Animation& a) { return a.IsPlaying(); });
    t.Method<&Animation::Play>("Play");
    t.Method<&Animation::Stop>("Stop");
}

} // namespace folio
