/*
 * Indexes whole object trees by parent and name, then resolves absolute paths such as "/A/B" with
 * one lookup per segment and parent tried.
 */
#include "platform/engine/path_index.h"

#include "platform/engine/game_object.h"

namespace folio {

PathIndex::PathIndex(std::span<GameObject* const> roots) {
    for (GameObject* r : roots)
        Add(nullptr, *r);
}

void PathIndex::Add(const GameObject* parent, GameObject& o) {
    byName[Key{parent, o.Name()}].push_back(&o);
    for (auto& child : o.Children())
        Add(&o, *child);
}

GameObject* PathIndex::Find(std::string_view path) const {
    if (path.empty() || path[0] != '/')
        return nullptr;
    return FindBelow(nullptr, path.substr(1));
}

GameObject* PathIndex::FindBelow(const GameObject* parent, std::string_view path) const {
    auto slash = path.find('/');
    auto it = byName.find(Key{parent, path.substr(0, slash)});
    if (it == byName.end())
        return nullptr;
    if (slash == std::string_view::npos)
        return it->second.front();
    // Siblings may share a name, so a dead end moves on to the next one: with two roots A of which
    // only the second has a child B, "/A/B" still finds it.
    for (GameObject* candidate : it->second)
        if (GameObject* found = FindBelow(candidate, path.substr(slash + 1)))
            return found;
    return nullptr;
}

} // namespace folio
