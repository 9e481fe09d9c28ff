// A glTF material as the renderer's PbrMaterial: the metallic-roughness core, its samplers and the
// material extensions Folio draws.
#pragma once

#include "render/model_data.h"

#include <string>

namespace tinygltf {
class Model;
} // namespace tinygltf

namespace folio::render {

// False with `why` (naming the JSON path) when an extension's values cannot be drawn.
bool ReadGltfMaterial(const tinygltf::Model& model, int index, PbrMaterial& out, std::string& why);

} // namespace folio::render
