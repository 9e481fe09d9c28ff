// "/Root/Child" lookups over a read tree by hashing (parent, name), for files with many objects:
// the same first match in hierarchy order as FindNode, without scanning siblings.
#pragma once

#include "platform/engine/template.h"

#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace folio::scene_data {

class NodeIndex {
public:
    explicit NodeIndex(const std::vector<const TemplateNode*>& roots);
    const TemplateNode* Find(std::string_view path) const;

private:
    struct Key {
        const TemplateNode* parent; // null for the roots
        std::string_view name;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<std::string_view>()(k.name) * 31 + std::hash<const void*>()(k.parent);
        }
    };
    void Add(const TemplateNode* parent, const TemplateNode& node);
    const TemplateNode* FindBelow(const TemplateNode* parent, std::string_view path) const;

    std::unordered_map<Key, std::vector<const TemplateNode*>, KeyHash> byName;
};

} // namespace folio::scene_data
