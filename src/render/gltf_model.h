// A book's glTF 2.0 file as a drawable model: meshes, base colours and textures, the node tree and
// its animations, turned from glTF's right-handed axes into the engine's left-handed ones
// (x mirrored).
#pragma once

#include "render/model_data.h"

#include <string>

namespace folio {
struct Mesh;
}

namespace folio::render {

bool LoadGltfModel(const Mesh& mesh, ModelData& out, std::string& why);

} // namespace folio::render
