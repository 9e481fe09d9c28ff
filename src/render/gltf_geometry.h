// One glTF primitive as a Geometry: its vertices, indices and every stream beside them, in the
// engine's axes.
#pragma once

#include "render/model_data.h"

#include <string>

namespace tinygltf {
class Model;
struct Primitive;
} // namespace tinygltf

namespace folio::render {

bool ReadGltfGeometry(const tinygltf::Model& m, const tinygltf::Primitive& prim,
                      const std::vector<double>& meshWeights, Geometry& g, std::string& why);

} // namespace folio::render
