// Scene names written in scene data (`LoadSceneButton.NameLoadScene`, `nameScene`, a `Load`
// listener's argument, ...) checked against the scenes a book can load: its own, by their names in
// book.json, and its remote packages, by key. A slip fails at run time without a place otherwise.
#pragma once

#include "platform/engine/template.h"
#include "scene_data/book.h"
#include "scene_data/issues.h"

#include <string>
#include <vector>

namespace folio::app {

struct KnownScenes {
    std::vector<std::string> names;
    // False when remote packages exist that the book's files do not list (a catalogue on a server
    // and no content-src/): then no name can be called unknown.
    bool complete = true;
};

// The book's scenes, the packages of content-src/ (each manifest's scenes) and of a local
// catalogue.
KnownScenes KnownSceneNames(const scene_data::Book& book);

// An error for each scene name in `roots` that is not known (JSON paths from `base`).
void CheckSceneNames(const std::string& file, const std::vector<const TemplateNode*>& roots,
                     const std::string& base, const KnownScenes& known, scene_data::Issues& issues);

// The same for every scene, and every template `reader` has read.
void CheckSceneNamesOf(const std::vector<std::shared_ptr<const scene_data::SceneData>>& scenes,
                       const scene_data::BookReader& reader, const KnownScenes& known,
                       scene_data::Issues& issues);

} // namespace folio::app
