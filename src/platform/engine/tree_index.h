// Name lookups for one build: "/Root/Child" paths resolved by hashing (parent, name) instead of
// scanning siblings, with the first match in hierarchy order as World::Find gives it. One index
// serves built objects and read template trees alike: TreeOf<Node> says how to walk a node.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace folio {

class GameObject;

// Specialised per tree: `static std::string_view Name(const Node&)` and
// `static void ForEachChild(Node&, F)` calling F with a Node& for each child in order.
template <class Node> struct TreeOf;

template <class Node> class TreeIndex {
public:
    // Indexes `roots` (pointers to Node) and everything below them; built once, read while the
    // trees stay unchanged.
    template <class Roots> explicit TreeIndex(const Roots& roots) {
        for (Node* r : roots)
            Add(nullptr, *r);
    }

    // "/RootName/Child/..." from these roots; null when nothing matches.
    Node* Find(std::string_view path) const {
        if (path.empty() || path[0] != '/')
            return nullptr;
        return FindBelow(nullptr, path.substr(1));
    }

private:
    struct Key {
        const Node* parent; // null for the roots
        std::string_view name;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<std::string_view>()(k.name) * 31 + std::hash<const void*>()(k.parent);
        }
    };

    void Add(const Node* parent, Node& node) {
        byName[Key{parent, TreeOf<Node>::Name(node)}].push_back(&node);
        TreeOf<Node>::ForEachChild(node, [&](Node& child) { Add(&node, child); });
    }

    Node* FindBelow(const Node* parent, std::string_view path) const {
        auto slash = path.find('/');
        auto it = byName.find(Key{parent, path.substr(0, slash)});
        if (it == byName.end())
            return nullptr;
        if (slash == std::string_view::npos)
            return it->second.front();
        for (Node* candidate : it->second)
            if (Node* found = FindBelow(candidate, path.substr(slash + 1)))
                return found;
        return nullptr;
    }

    // Same-named siblings in hierarchy order; a path tries each, as a scan would.
    std::unordered_map<Key, std::vector<Node*>, KeyHash> byName;
};

} // namespace folio
