/*
 * Walks a path from the root objects of the world's scenes, one step at a time, and stops at the
 * first step that no object on that level bears. NoObject then names that step, suggests the
 * nearest name on the level and lists what the level holds.
 */
#include "app/path_hint.h"

#include "platform/engine/world.h"
#include "scene_data/suggest.h"

#include <vector>

namespace folio::app {

std::string NoObject(const World& world, std::string_view path) {
    std::string text = "no object " + std::string(path);
    // Only a path with a leading slash can be walked from the roots; any other gets the bare
    // message.
    if (path.empty() || path[0] != '/')
        return text;
    std::vector<const GameObject*> level;
    for (auto& scene : world.Scenes())
        for (auto& root : scene->Roots())
            level.push_back(root.get());
    std::string at;
    std::string_view rest = path.substr(1);
    for (;;) {
        auto slash = rest.find('/');
        std::string step(rest.substr(0, slash));
        std::vector<std::string> names;
        const GameObject* next = nullptr;
        for (const GameObject* o : level) {
            names.push_back(o->Name());
            // The first of several objects with one name is followed; the loop still goes on, so
            // that names holds the whole level.
            if (!next && o->Name() == step)
                next = o;
        }
        if (!next) {
            text += ": " + (at.empty() ? "no root object " + step : at + " has no child " + step);
            if (std::string near = scene_data::Nearest(step, names); !near.empty())
                text += " (did you mean " + at + "/" + near + "?)";
            if (names.empty())
                return text + (at.empty() ? "; no scene has objects" : "; it has no children");
            return text + (at.empty() ? "; the roots: " : "; its children: ") +
                   scene_data::NameList(names);
        }
        // Every step matched, so there is no missing step to report.
        if (slash == std::string_view::npos)
            return text;
        at += "/" + step;
        rest = rest.substr(slash + 1);
        level.clear();
        for (auto& child : next->Children())
            level.push_back(child.get());
    }
}

} // namespace folio::app
