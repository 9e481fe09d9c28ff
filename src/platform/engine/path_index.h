// Name lookups for one build: "/Root/Child" paths resolved by hashing (parent, name) instead of
// scanning siblings, with the first match in hierarchy order as World::Find gives it.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace folio {

class GameObject;

class PathIndex {
public:
    // Indexes `roots` and everything below them; built once, read while the trees stay unchanged.
    explicit PathIndex(std::span<GameObject* const> roots);
    // "/RootName/Child/..." from these roots; null when nothing matches.
    GameObject* Find(std::string_view path) const;

private:
    struct Key {
        const GameObject* parent; // null for the roots
        std::string_view name;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<std::string_view>()(k.name) * 31 + std::hash<const void*>()(k.parent);
        }
    };
    void Add(const GameObject* parent, GameObject& o);
    GameObject* FindBelow(const GameObject* parent, std::string_view path) const;

    // Same-named siblings in hierarchy order; a path tries each, as a scan would.
    std::unordered_map<Key, std::vector<GameObject*>, KeyHash> byName;
};

} // namespace folio
