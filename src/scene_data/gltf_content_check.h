// What a glTF file must hold for its skins and texture transforms to draw: joints that exist,
// weights that sum to 1, finite transforms. Each fault names its JSON path.
#pragma once

#include <string>

namespace tinygltf {
class Model;
}

namespace folio::scene_data {

// Joints a skin may have: the vertex stage's palette.
constexpr size_t kMaxSkinJoints = 256;

bool CheckGltfSkins(const tinygltf::Model& model, std::string& why);
bool CheckGltfTextureTransforms(const tinygltf::Model& model, std::string& why);

} // namespace folio::scene_data
