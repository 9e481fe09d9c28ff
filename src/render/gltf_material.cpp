/*
 * Fills a PbrMaterial from a glTF material: the factors first, then five texture references, then
 * the material extensions. ReadTexture resolves a reference through the model's texture to an
 * image index and sampler settings, and hands over to ReadTextureTransform. A missing or unusable
 * texture is no error, so failure comes only from the extension readers, which write the JSON path
 * into `why`.
 */
#include "render/gltf_material.h"

#include "render/gltf_material_extensions.h"

#include <tiny_gltf.h>

namespace folio::render {

namespace {

// An unknown mode repeats, which is also glTF's default.
Sampler::Wrap WrapOf(int mode) {
    switch (mode) {
    case TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE:
        return Sampler::Wrap::ClampToEdge;
    case TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT:
        return Sampler::Wrap::MirroredRepeat;
    default:
        return Sampler::Wrap::Repeat;
    }
}

// The fallback stands in for a filter the file leaves unset as well as for an unknown value.
Sampler::Filter FilterOf(int filter, Sampler::Filter fallback) {
    switch (filter) {
    case TINYGLTF_TEXTURE_FILTER_NEAREST:
        return Sampler::Filter::Nearest;
    case TINYGLTF_TEXTURE_FILTER_LINEAR:
        return Sampler::Filter::Linear;
    case TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_NEAREST:
        return Sampler::Filter::NearestMipmapNearest;
    case TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_NEAREST:
        return Sampler::Filter::LinearMipmapNearest;
    case TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_LINEAR:
        return Sampler::Filter::NearestMipmapLinear;
    case TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR:
        return Sampler::Filter::LinearMipmapLinear;
    default:
        return fallback;
    }
}

// A texture the file names but cannot supply (no image, a bad index) draws as none.
bool ReadTexture(const tinygltf::Model& m, int texture, int texCoord,
                 const tinygltf::ExtensionMap& extensions, const std::string& where,
                 TextureRef& out, std::string& why) {
    // An absent texture has index -1 and ends here, with `out` left as it was.
    if (texture < 0 || texture >= int(m.textures.size()))
        return true;
    const auto& t = m.textures[size_t(texture)];
    if (t.source < 0 || t.source >= int(m.images.size()))
        return true;
    out.image = t.source;
    // A vertex has two coordinate sets, so set 1 selects the second and any other number the
    // first.
    out.texCoord = texCoord == 1 ? 1 : 0;
    // Without a valid sampler the reference keeps the defaults of its Sampler.
    if (t.sampler >= 0 && t.sampler < int(m.samplers.size())) {
        const auto& s = m.samplers[size_t(t.sampler)];
        out.sampler.wrapS = WrapOf(s.wrapS);
        out.sampler.wrapT = WrapOf(s.wrapT);
        out.sampler.mag = FilterOf(s.magFilter, Sampler::Filter::Linear);
        out.sampler.min = FilterOf(s.minFilter, Sampler::Filter::LinearMipmapLinear);
    }
    // Comes after texCoord is set, because the transform may override that value and otherwise
    // keeps it.
    return ReadTextureTransform(extensions, where, out, why);
}

// Only NaN differs from itself, so this replaces NaN with the fallback.
float Number(double v, float fallback) {
    return v == v ? float(v) : fallback;
}

} // namespace

// A primitive without a material passes -1 and gets the defaults, single-sided, with true
// returned.
bool ReadGltfMaterial(const tinygltf::Model& m, int index, PbrMaterial& out, std::string& why) {
    out = PbrMaterial{};
    out.doubleSided = false; // glTF's default
    if (index < 0 || index >= int(m.materials.size()))
        return true;
    const auto& mat = m.materials[size_t(index)];
    const auto& pbr = mat.pbrMetallicRoughness;
    std::string at = "materials[" + std::to_string(index) + "]";
    const auto& f = pbr.baseColorFactor;
    // A factor list of the wrong length is passed over and the default colour stays.
    if (f.size() == 4)
        out.baseColor = {float(f[0]), float(f[1]), float(f[2]), float(f[3])};
    out.metallic = Number(pbr.metallicFactor, 1);
    out.roughness = Number(pbr.roughnessFactor, 1);
    if (mat.emissiveFactor.size() == 3)
        out.emissive = {float(mat.emissiveFactor[0]), float(mat.emissiveFactor[1]),
                        float(mat.emissiveFactor[2])};
    out.normalScale = float(mat.normalTexture.scale);
    out.occlusionStrength = float(mat.occlusionTexture.strength);
    // Any other mode, an unknown one included, draws as opaque.
    out.alpha = mat.alphaMode == "BLEND"  ? PbrMaterial::Alpha::Blend
                : mat.alphaMode == "MASK" ? PbrMaterial::Alpha::Mask
                                          : PbrMaterial::Alpha::Opaque;
    out.alphaCutoff = Number(mat.alphaCutoff, 0.5f);
    out.doubleSided = mat.doubleSided;
    // Generic because tinygltf has separate types for plain, normal and occlusion texture
    // references; all three have the index, texCoord and extensions used here.
    auto texture = [&](const auto& info, const char* name, TextureRef& ref) {
        return ReadTexture(m, info.index, info.texCoord, info.extensions, at + "." + name, ref,
                           why);
    };
    // The chain stops at the first failure, so `why` names that one, for example under
    // materials[2].normalTexture. The extensions must come after the emissive factor is set above,
    // since the emissive strength multiplies it.
    return texture(pbr.baseColorTexture, "pbrMetallicRoughness.baseColorTexture",
                   out.baseColorTexture) &&
           texture(pbr.metallicRoughnessTexture, "pbrMetallicRoughness.metallicRoughnessTexture",
                   out.metallicRoughnessTexture) &&
           texture(mat.normalTexture, "normalTexture", out.normalTexture) &&
           texture(mat.occlusionTexture, "occlusionTexture", out.occlusionTexture) &&
           texture(mat.emissiveTexture, "emissiveTexture", out.emissiveTexture) &&
           ReadMaterialExtensions(mat.extensions, at, out, why);
}

} // namespace folio::render
