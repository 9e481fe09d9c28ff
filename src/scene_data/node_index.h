// Read template trees for TreeIndex: "/Root/Child" lookups over a file with many objects, the
// same first match in hierarchy order as FindNode, without scanning siblings.
#pragma once

#include "platform/engine/template.h"
#include "platform/engine/tree_index.h"

namespace folio {

template <> struct TreeOf<const TemplateNode> {
    static std::string_view Name(const TemplateNode& node) { return node.name; }
    template <class F> static void ForEachChild(const TemplateNode& node, F&& f) {
        for (const TemplateNode& child : node.children)
            f(child);
    }
};

} // namespace folio

namespace folio::scene_data {

using NodeIndex = TreeIndex<const TemplateNode>;

} // namespace folio::scene_data
