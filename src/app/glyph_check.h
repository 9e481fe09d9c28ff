// `folio check`: a Text with a character that no installed font draws, which would show as a box.
#pragma once

#include "scene_data/book.h"
#include "scene_data/issues.h"

namespace folio::app {

// Warns once per missing character of each Text in the scenes and the templates read with them.
void CheckGlyphsOf(const std::vector<std::shared_ptr<const scene_data::SceneData>>& scenes,
                   const scene_data::BookReader& reader, scene_data::Issues& issues);
void CheckGlyphs(const scene_data::Book& book, scene_data::Issues& issues);

} // namespace folio::app
