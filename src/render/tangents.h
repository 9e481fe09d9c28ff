// Per-vertex tangents for a normal map on a geometry whose file has none: along the direction in
// which u grows, w the side toward the image's top, where v shrinks (bitangent =
// w * cross(normal, tangent)), as glTF's tangents have it.
#pragma once

#include "render/model_data.h"

namespace folio::render {

void GenerateTangents(Geometry& g);

} // namespace folio::render
