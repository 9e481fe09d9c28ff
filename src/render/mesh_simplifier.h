// Fills a geometry's coarser levels (meshoptimizer's simplifier where the host has it).
#pragma once

#include "render/model_data.h"

namespace folio::render {

// Each level has about half the triangles of the one before, until the simplifier can take
// no more away; the vertices stay as they are, so skins and morph targets still apply.
void SimplifyInLevels(Geometry& g);

} // namespace folio::render
