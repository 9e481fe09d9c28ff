// The browser build has no meshoptimizer or Draco decoder yet: a compressed model is refused by
// name rather than drawn wrong.
#include "scene_data/gltf_draco.h"
#include "scene_data/gltf_meshopt.h"

#include <tiny_gltf.h>

namespace folio::scene_data {

namespace {

bool UsesExtension(const tinygltf::Model& model, const char* name) {
    for (const auto& used : model.extensionsUsed) {
        if (used == name) {
            return true;
        }
    }
    return false;
}

bool Unsupported(const tinygltf::Model& model, const char* name, std::string& why) {
    if (!UsesExtension(model, name)) {
        return true;
    }
    why = std::string(name) + " is not supported in the browser build yet";
    return false;
}

} // namespace

bool DecodeMeshoptViews(tinygltf::Model& model, std::string& why) {
    return Unsupported(model, "EXT_meshopt_compression", why);
}

bool DecodeDracoPrimitives(tinygltf::Model& model, std::string& why) {
    return Unsupported(model, "KHR_draco_mesh_compression", why);
}

} // namespace folio::scene_data
