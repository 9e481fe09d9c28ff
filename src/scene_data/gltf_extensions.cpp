#include "scene_data/gltf_extensions.h"

#include "scene_data/gltf_meshopt.h"

#include <algorithm>
#include <tiny_gltf.h>

namespace folio::scene_data {

namespace {

bool Supported(const std::string& name) {
    static const char* const kSupported[] = {
        "KHR_materials_unlit",   "KHR_texture_transform",   "KHR_materials_emissive_strength",
        "KHR_mesh_quantization", "EXT_meshopt_compression",
    };
    return std::any_of(std::begin(kSupported), std::end(kSupported),
                       [&](const char* s) { return name == s; });
}

} // namespace

bool PrepareGltfExtensions(tinygltf::Model& m, std::string& why) {
    for (const std::string& name : m.extensionsRequired)
        if (!Supported(name)) {
            why = "the file requires " + name + ", which Folio cannot draw";
            return false;
        }
    return DecodeMeshoptViews(m, why);
}

std::vector<std::string> IgnoredGltfExtensions(const tinygltf::Model& m) {
    std::vector<std::string> out;
    for (const std::string& name : m.extensionsUsed)
        if (!Supported(name))
            out.push_back(name);
    return out;
}

} // namespace folio::scene_data
