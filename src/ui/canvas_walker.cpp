/*
 * Sorts the live canvases into hierarchy order and collects the graphics of toggles that are off,
 * which together decide what a walk visits and when. Walk calls Prepare first; the sorted list is
 * kept until the canvas version changes, while the hidden list is built anew each time. Visit then
 * asks Hidden about each object before drawing it or going below it.
 */
#include "ui/canvas_walker.h"

#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"

#include <algorithm>

namespace folio::ui {

namespace {

// Scene index, then the child index at every level: hierarchy order is their lexical order.
void HierarchyKey(const WorldView& view, const GameObject& o, std::vector<size_t>& key) {
    key.clear();
    const GameObject* at = &o;
    for (; at->Parent(); at = at->Parent()) {
        const auto& siblings = at->Parent()->Children();
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == at)
                key.push_back(i);
    }
    const auto& scenes = view.Scenes();
    for (size_t s = 0; s < scenes.size(); ++s) {
        const auto& roots = scenes[s]->Roots();
        for (size_t i = 0; i < roots.size(); ++i)
            if (roots[i].get() == at) {
                key.push_back(i);
                key.push_back(s);
            }
    }
    // The climb gathers indices from the object upwards, so child 2 of root 1 in scene 0 gives 2,
    // 1, 0 and is turned into 0, 1, 2. A parent's key is a prefix of its child's and so sorts
    // first.
    std::reverse(key.begin(), key.end());
}

} // namespace

void CanvasWalker::Prepare(const WorldView& view) {
    if (view.LiveVersion<Canvas>() != canvasVersion) {
        canvasVersion = view.LiveVersion<Canvas>();
        std::vector<std::pair<std::vector<size_t>, const Canvas*>> keyed;
        for (const Canvas* c : view.Live<Canvas>()) {
            keyed.emplace_back();
            HierarchyKey(view, c->Object(), keyed.back().first);
            keyed.back().second = c;
        }
        std::sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return a.first < b.first; });
        canvases.clear();
        for (auto& [key, c] : keyed)
            canvases.push_back(c);
    }
    // Toggle states are read afresh on every walk, as the canvas version does not stand for them.
    hidden.clear();
    for (const Toggle* t : view.Live<Toggle>())
        if (!t->IsOn())
            if (const GameObject* g = t->graphic.Get())
                hidden.push_back(g);
}

bool CanvasWalker::Hidden(const GameObject& object) const {
    return std::find(hidden.begin(), hidden.end(), &object) != hidden.end();
}

} // namespace folio::ui
