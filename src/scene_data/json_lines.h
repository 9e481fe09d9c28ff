// Finds the places of JSON paths in a file's text, so that a message points at the place. nlohmann
// keeps no positions; this light scan runs only when there is something to report.
#pragma once

#include "scene_data/issues.h"
#include "scene_data/json_syntax.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace folio::scene_data {

// "objects[3]{Pages}.children[1]{Seagull}.name" -> "objects[3].children[1].name"
std::string PlainPath(std::string_view where);

// The place of each path's value (of its key, inside an object); line 0 where a path is not in the
// text. Paths are plain: keys joined by ".", indices as "[i]".
std::vector<TextPlace> PlacesOf(std::string_view text, const std::vector<std::string>& paths);

// Fills in the places of the issues added since the last pass, reading their files under `root`;
// an issue about a whole file points at its start.
void AddLines(Issues& issues, const std::filesystem::path& root, size_t maxBytes);

} // namespace folio::scene_data
