// How values read back in scripts, dumps and traces: a reference as its path (or null), an enum
// by name, an asset by its name, vectors and colours as arrays, materials as objects.
#pragma once

#include "platform/engine/value.h"
#include "scene_data/json_io.h"

#include <string>

namespace folio::scene_data {

// Floats stored as double read back as their shortest float form (0.1, not 0.10000000149...).
Json ToJson(const Value& value);
std::string FormatValue(const Value& value);

} // namespace folio::scene_data
