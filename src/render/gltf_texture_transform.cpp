/*
 * Reads offset, rotation, scale and an optional coordinate set into a texture reference. Each goes
 * through Numbers, which leaves the target alone when the key is absent, so defaults persist.
 */
#include "render/gltf_material_extensions.h"

#include <cmath>
#include <tiny_gltf.h>

namespace folio::render {

namespace {

// Numbers at `key`: absent is fine, anything else must be `count` finite numbers.
bool Numbers(const tinygltf::Value& v, const char* key, int count, float* out,
             const std::string& where, std::string& why) {
    if (!v.Has(key))
        return true;
    const tinygltf::Value& x = v.Get(key);
    // A single value must be a bare number, not an array of one.
    bool ok = count == 1 ? x.IsNumber() : x.IsArray() && int(x.ArrayLen()) == count;
    // Values are stored as they pass, so a failure at the second leaves the first one written.
    for (int i = 0; ok && i < count; ++i) {
        const tinygltf::Value& n = count == 1 ? x : x.Get(i);
        ok = n.IsNumber() && std::isfinite(n.GetNumberAsDouble());
        if (ok)
            out[i] = float(n.GetNumberAsDouble());
    }
    if (!ok)
        why = where + ".extensions.KHR_texture_transform." + key + " is not " +
              (count == 1 ? "a finite number" : std::to_string(count) + " finite numbers");
    return ok;
}

} // namespace

bool ReadTextureTransform(const GltfExtensions& extensions, const std::string& where,
                          TextureRef& out, std::string& why) {
    auto it = extensions.find("KHR_texture_transform");
    if (it == extensions.end() || !it->second.IsObject())
        return true;
    const tinygltf::Value& v = it->second;
    UvTransform& t = out.transform;
    // Starts from the reference's own set, so it stays unless the extension names another. It is a
    // float because Numbers writes floats.
    float texCoord = float(out.texCoord);
    if (!Numbers(v, "offset", 2, t.offset, where, why) ||
        !Numbers(v, "rotation", 1, &t.rotation, where, why) ||
        !Numbers(v, "scale", 2, t.scale, where, why) ||
        !Numbers(v, "texCoord", 1, &texCoord, where, why))
        return false;
    out.texCoord = texCoord == 1 ? 1 : 0;
    return true;
}

} // namespace folio::render
