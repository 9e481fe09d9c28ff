// The built-in shapes: "quad" (1 x 1 in its XZ plane, facing +Y, the image upright with its top
// toward +Z), "cube", "sphere" and "cylinder" (each spanning 1, centred on the origin).
#pragma once

#include "render/model_data.h"

#include <string_view>

namespace folio::render {

// False for an unknown name.
bool MakePrimitive(std::string_view name, ModelData& out);

} // namespace folio::render
