// Built objects as a tree for TreeIndex.
#pragma once

#include "platform/engine/game_object.h"
#include "platform/engine/tree_index.h"

namespace folio {

template <> struct TreeOf<GameObject> {
    static std::string_view Name(const GameObject& o) { return o.Name(); }
    template <class F> static void ForEachChild(GameObject& o, F&& f) {
        for (auto& child : o.Children())
            f(*child);
    }
};

using PathIndex = TreeIndex<GameObject>;

} // namespace folio
