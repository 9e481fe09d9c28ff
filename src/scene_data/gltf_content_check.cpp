/*
 * Checks what a parsed glTF model needs for its skins and texture transforms, and stops at the
 * first fault with its JSON path in `why`. CheckGltfSkins first goes through the skins themselves,
 * then through the nodes that pair a mesh with a skin, because a vertex's joint numbers can only
 * be judged against the skin it is drawn with. Weights and joints are read straight from the
 * buffers, so the primitives' accessors must have been checked before. CheckGltfTextureTransforms
 * is independent of this and looks at five texture slots of each material.
 */
#include "scene_data/gltf_content_check.h"

#include "scene_data/gltf_file.h"

#include <cmath>
#include <cstring>
#include <tiny_gltf.h>

namespace folio::scene_data {

namespace {

// Component `c` of element `i`, normalised if the accessor says so; the accessor was checked.
double Component(const tinygltf::Model& m, const tinygltf::Accessor& a, size_t i, int c) {
    const auto& view = m.bufferViews[size_t(a.bufferView)];
    int size = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
    int n = tinygltf::GetNumComponentsInType(uint32_t(a.type));
    // A stride of 0 means that the elements are packed: four unsigned shorts then lie 8 bytes
    // apart.
    size_t stride = view.byteStride ? view.byteStride : size_t(size * n);
    const unsigned char* p = m.buffers[size_t(view.buffer)].data.data() + view.byteOffset +
                             a.byteOffset + i * stride + size_t(c * size);
    switch (a.componentType) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float f;
        // The address need not be aligned for a float, so the bytes are copied out instead of read
        // through a cast pointer.
        std::memcpy(&f, p, 4);
        return f;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return a.normalized ? *p / 255.0 : *p;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return a.normalized ? v / 65535.0 : v;
    }
    // In CheckInfluences a weight of -1 is refused at once, and a joint of -1 as soon as its
    // weight is above 0.
    default:
        return -1; // not a joint or weight type
    }
}

// The primitive's joints and weights under a skin of `joints` joints.
bool CheckInfluences(const tinygltf::Model& m, const tinygltf::Primitive& prim, size_t joints,
                     const std::string& where, std::string& why) {
    auto j = prim.attributes.find("JOINTS_0");
    auto w = prim.attributes.find("WEIGHTS_0");
    if (j == prim.attributes.end() || w == prim.attributes.end())
        return true;
    // Both were checked to lie inside their buffers with the primitive's other attributes.
    const auto& ja = m.accessors[size_t(j->second)];
    const auto& wa = m.accessors[size_t(w->second)];
    if (ja.type != TINYGLTF_TYPE_VEC4 || wa.type != TINYGLTF_TYPE_VEC4 || ja.count != wa.count) {
        why = where + ": JOINTS_0 and WEIGHTS_0 must be as many 4-vectors";
        return false;
    }
    // Component reads the buffer view alone and would miss the values that a sparse accessor lays
    // over it.
    if (ja.sparse.isSparse || wa.sparse.isSparse) {
        why = where + ": sparse JOINTS_0 or WEIGHTS_0 are not supported";
        return false;
    }
    for (size_t i = 0; i < ja.count; ++i) {
        double sum = 0;
        for (int c = 0; c < 4; ++c) {
            double joint = Component(m, ja, i, c), weight = Component(m, wa, i, c);
            // NaN compares false with everything and would slip past the tests below, so it is
            // caught here by isfinite.
            if (weight < 0 || !std::isfinite(weight)) {
                why = where + ".attributes.WEIGHTS_0: vertex " + std::to_string(i) +
                      " has a weight that is negative or not a number";
                return false;
            }
            // A joint number matters only where its weight is above 0; an unused slot may hold any
            // number. In a skin of 20 joints, 19 is the last one accepted.
            if (weight > 0 && (joint < 0 || joint >= double(joints))) {
                why = where + ".attributes.JOINTS_0: vertex " + std::to_string(i) +
                      " names joint " + std::to_string(long(joint)) + " of a skin with " +
                      std::to_string(joints) + " joints";
                return false;
            }
            // Four byte weights of 64 sum to 256/255, about 1.004, and pass; weights of 0.5, 0.25,
            // 0.2 and 0 sum to 0.95 and are refused.
            sum += weight;
        }
        // Bytes and shorts round each weight: a few steps of 1/255 either way are fine.
        if (std::fabs(sum - 1) > 0.02) {
            why = where + ".attributes.WEIGHTS_0: vertex " + std::to_string(i) +
                  "'s weights sum to " + std::to_string(sum) + ", not 1";
            return false;
        }
    }
    return true;
}

bool CheckSkin(const tinygltf::Model& m, size_t s, std::string& why) {
    const auto& skin = m.skins[s];
    std::string where = "skins[" + std::to_string(s) + "]";
    if (skin.joints.size() > kMaxSkinJoints) {
        why = where + " has " + std::to_string(skin.joints.size()) + " joints; at most " +
              std::to_string(kMaxSkinJoints) + " are drawn";
        return false;
    }
    for (size_t j = 0; j < skin.joints.size(); ++j)
        if (skin.joints[j] < 0 || skin.joints[j] >= int(m.nodes.size())) {
            why = where + ".joints[" + std::to_string(j) + "] names a missing node";
            return false;
        }
    // Inverse bind matrices are optional in glTF, and a negative index means that the skin names
    // none.
    if (skin.inverseBindMatrices < 0)
        return true;
    // This has to come before the index is used to reach into m.accessors.
    if (!CheckAccessor(m, skin.inverseBindMatrices, where + ".inverseBindMatrices", why))
        return false;
    const auto& a = m.accessors[size_t(skin.inverseBindMatrices)];
    // Matrices beyond the number of joints are accepted; too few are not, since each joint needs
    // its own.
    if (a.type != TINYGLTF_TYPE_MAT4 || a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT ||
        a.count < skin.joints.size()) {
        why = where + ".inverseBindMatrices must hold a float 4x4 matrix per joint";
        return false;
    }
    return true;
}

// A number, or an array of them; JSON has no NaN, so a writer that meant one wrote a string.
bool FiniteNumbers(const tinygltf::Value& v) {
    if (v.IsNumber())
        return std::isfinite(v.GetNumberAsDouble());
    if (!v.IsArray())
        return false;
    // An empty array passes, while an array inside the array does not, as its elements must be
    // numbers themselves.
    for (size_t i = 0; i < v.ArrayLen(); ++i)
        if (!v.Get(int(i)).IsNumber() || !std::isfinite(v.Get(int(i)).GetNumberAsDouble()))
            return false;
    return true;
}

bool CheckTransform(const tinygltf::ExtensionMap& extensions, const std::string& where,
                    std::string& why) {
    auto it = extensions.find("KHR_texture_transform");
    if (it == extensions.end() || !it->second.IsObject())
        return true;
    // The extension's keys are all optional, so only those present are tested.
    for (const char* key : {"offset", "rotation", "scale", "texCoord"})
        if (it->second.Has(key) && !FiniteNumbers(it->second.Get(key))) {
            why = where + ".extensions.KHR_texture_transform." + key + " is not a finite number";
            return false;
        }
    return true;
}

} // namespace

bool CheckGltfSkins(const tinygltf::Model& m, std::string& why) {
    // Each skin is checked, including one that no node uses.
    for (size_t s = 0; s < m.skins.size(); ++s)
        if (!CheckSkin(m, s, why))
            return false;
    for (const auto& node : m.nodes) {
        if (node.mesh < 0 || node.mesh >= int(m.meshes.size()))
            continue;
        // Joints without a skin are not drawn as joints: nothing to check.
        if (node.skin < 0 || node.skin >= int(m.skins.size()))
            continue;
        // The joint count comes from the node, not the mesh: two nodes may draw one mesh with
        // different skins, and joint 30 can exist in one and not in the other. Such a mesh is
        // checked once for each of these nodes.
        size_t joints = m.skins[size_t(node.skin)].joints.size();
        const auto& mesh = m.meshes[size_t(node.mesh)];
        for (size_t p = 0; p < mesh.primitives.size(); ++p) {
            std::string where =
                "meshes[" + std::to_string(node.mesh) + "].primitives[" + std::to_string(p) + "]";
            if (!CheckInfluences(m, mesh.primitives[p], joints, where, why))
                return false;
        }
    }
    return true;
}

bool CheckGltfTextureTransforms(const tinygltf::Model& m, std::string& why) {
    for (size_t i = 0; i < m.materials.size(); ++i) {
        const auto& mat = m.materials[i];
        std::string at = "materials[" + std::to_string(i) + "].";
        const auto& pbr = mat.pbrMetallicRoughness;
        // The chain ends at the first faulty slot, so `why` keeps that slot's path, such as
        // materials[2].normalTexture followed by the extension and key.
        if (!CheckTransform(pbr.baseColorTexture.extensions,
                            at + "pbrMetallicRoughness.baseColorTexture", why) ||
            !CheckTransform(pbr.metallicRoughnessTexture.extensions,
                            at + "pbrMetallicRoughness.metallicRoughnessTexture", why) ||
            !CheckTransform(mat.normalTexture.extensions, at + "normalTexture", why) ||
            !CheckTransform(mat.occlusionTexture.extensions, at + "occlusionTexture", why) ||
            !CheckTransform(mat.emissiveTexture.extensions, at + "emissiveTexture", why))
            return false;
    }
    return true;
}

} // namespace folio::scene_data
