/*
 * Finds nodes by path through a map keyed on parent and name. The constructor indexes whole trees;
 * Find then takes one path step per slash. Entries point into the trees, which must outlive the
 * index unmoved.
 */
#include "scene_data/node_index.h"

namespace folio::scene_data {

NodeIndex::NodeIndex(const std::vector<const TemplateNode*>& roots) {
    for (const TemplateNode* r : roots)
        Add(nullptr, *r);
}

void NodeIndex::Add(const TemplateNode* parent, const TemplateNode& node) {
    byName[Key{parent, node.name}].push_back(&node);
    for (const TemplateNode& child : node.children)
        Add(&node, child);
}

const TemplateNode* NodeIndex::Find(std::string_view path) const {
    if (path.empty() || path[0] != '/')
        return nullptr;
    return FindBelow(nullptr, path.substr(1));
}

const TemplateNode* NodeIndex::FindBelow(const TemplateNode* parent, std::string_view path) const {
    auto slash = path.find('/');
    auto it = byName.find(Key{parent, path.substr(0, slash)});
    if (it == byName.end())
        return nullptr;
    if (slash == std::string_view::npos)
        return it->second.front();
    // Same-named siblings are tried in order, so a dead end under one falls back to the next.
    for (const TemplateNode* candidate : it->second)
        if (const TemplateNode* found = FindBelow(candidate, path.substr(slash + 1)))
            return found;
    return nullptr;
}

} // namespace folio::scene_data
