/*
 * Applies the unlit flag and the emissive strength to a material whose core values are already
 * read. Absent extensions change nothing.
 */
#include "render/gltf_material_extensions.h"

#include <cmath>
#include <tiny_gltf.h>

namespace folio::render {

bool ReadMaterialExtensions(const GltfExtensions& extensions, const std::string& where,
                            PbrMaterial& out, std::string& why) {
    if (extensions.count("KHR_materials_unlit"))
        out.unlit = true;
    auto strength = extensions.find("KHR_materials_emissive_strength");
    if (strength != extensions.end() && strength->second.Has("emissiveStrength")) {
        const tinygltf::Value& s = strength->second.Get("emissiveStrength");
        // A value that is not a number becomes -1, so the one test below refuses it along with
        // negative and infinite ones.
        double k = s.IsNumber() ? s.GetNumberAsDouble() : -1;
        if (!std::isfinite(k) || k < 0) {
            why = where + ".extensions.KHR_materials_emissive_strength.emissiveStrength is not a "
                          "finite number of 0 or more";
            return false;
        }
        // Scales the factor already in `out`: 0.5 with strength 4 gives 2.
        out.emissive = out.emissive * float(k);
    }
    return true;
}

} // namespace folio::render
