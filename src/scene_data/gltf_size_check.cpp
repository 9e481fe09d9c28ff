/*
 * Warns when a loaded mesh has too many triangles or too large an image for a phone.
 */
#include "scene_data/gltf_size_check.h"

namespace folio::scene_data {

void WarnHeavyGltfModels(const std::map<std::string, std::shared_ptr<Asset>>& loaded,
                         Issues& issues) {
    for (const auto& [key, asset] : loaded) {
        auto mesh = std::dynamic_pointer_cast<Mesh>(asset);
        // The cast gives null for other kinds of asset; a mesh with `primitive` set is skipped as
        // well.
        if (!mesh || !mesh->primitive.empty())
            continue;
        // Both tests are strict and independent: exactly 100000 triangles pass, and one mesh can
        // get two warnings.
        if (mesh->triangles > kHeavyTriangles)
            issues.Warn(mesh->name, "",
                        std::to_string(mesh->triangles) + " triangles, over " +
                            std::to_string(kHeavyTriangles) + ": slow to draw on a phone");
        if (mesh->imageSide > kLargestImageSide)
            issues.Warn(mesh->name, "",
                        "an image " + std::to_string(mesh->imageSide) + " pixels across, over " +
                            std::to_string(kLargestImageSide) + ": many phones cannot draw it");
    }
}

} // namespace folio::scene_data
