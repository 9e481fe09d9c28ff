#include "render/mesh_simplifier.h"

namespace folio::render {

// No meshoptimizer in the browser build yet: heavy models are drawn in full there.
void SimplifyInLevels(Geometry&) {}

} // namespace folio::render
