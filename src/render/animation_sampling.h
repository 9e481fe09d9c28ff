// A glTF channel's value at a time: LINEAR (rotations along the shorter arc, normalised), STEP,
// and CUBICSPLINE (Hermite between keys, from each key's out- and the next one's in-tangent).
#pragma once

#include "render/model_data.h"

namespace folio::render {

// Writes the channel's value at `t` (held before the first and after the last key) into the
// node's placement or morph weights.
void SampleChannel(const Channel& c, float t, Node& node);

} // namespace folio::render
