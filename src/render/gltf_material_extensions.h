// The material extensions Folio draws, read from a material's or a texture reference's
// `extensions`. Each fails, naming its JSON path from `where`, on values it cannot draw.
#pragma once

#include "render/model_data.h"

#include <map>
#include <string>

namespace tinygltf {
class Value;
}

namespace folio::render {

using GltfExtensions = std::map<std::string, tinygltf::Value>;

// KHR_texture_transform on a texture reference.
bool ReadTextureTransform(const GltfExtensions& extensions, const std::string& where,
                          TextureRef& out, std::string& why);

// KHR_materials_unlit and KHR_materials_emissive_strength.
bool ReadMaterialExtensions(const GltfExtensions& extensions, const std::string& where,
                            PbrMaterial& out, std::string& why);

} // namespace folio::render
