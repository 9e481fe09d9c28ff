/*
 * Finds a scene's root by name, first match winning, and destroys the roots where GameObject is a
 * complete type.
 */
#include "platform/engine/scene.h"

#include "platform/engine/game_object.h"

namespace folio {

Scene::Scene(World& w, std::string n) : world(&w), name(std::move(n)) {}

Scene::~Scene() = default;

GameObject* Scene::FindRoot(std::string_view rootName) const {
    for (auto& r : roots)
        if (r->Name() == rootName)
            return r.get();
    return nullptr;
}

} // namespace folio
