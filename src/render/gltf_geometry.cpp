/*
 * Turns one glTF primitive into a Geometry in the engine's axes. ReadGltfGeometry reads the
 * positions first, since their number fixes the vertex count that the other streams must match.
 * Optional streams go through Attribute, which returns an empty vector on a mismatch, so a bad one
 * is dropped and the load goes on. Only unreadable positions or indices fail. The helpers for
 * colours, skin and morph targets take their count from g.vertices, so they run after it is
 * filled.
 */
#include "render/gltf_geometry.h"

#include "render/gltf_accessor.h"

#include <tiny_gltf.h>

namespace folio::render {

namespace {

// glTF is right-handed; mirroring x makes it the engine's left-handed frame.
Vector3 MirroredAt(const std::vector<float>& v, size_t i) {
    // i counts elements, not floats: element 2 is read from floats 6, 7 and 8.
    return {-v[i * 3], v[i * 3 + 1], v[i * 3 + 2]};
}

// The named attribute's elements, or nothing when the primitive lacks it or it does not match
// the vertex count.
std::vector<float> Attribute(const tinygltf::Model& m, const std::map<std::string, int>& attributes,
                             const char* name, int components, size_t count) {
    // A failed read may leave something in the vector, so it is cleared and callers need only test
    // for empty.
    std::vector<float> out;
    auto it = attributes.find(name);
    if (it == attributes.end() || !ReadFloats(m, it->second, components, out) ||
        out.size() != count * size_t(components))
        out.clear();
    return out;
}

void ReadColors(const tinygltf::Model& m, const tinygltf::Primitive& prim, Geometry& g) {
    auto it = prim.attributes.find("COLOR_0");
    // The accessor is indexed directly below to learn its type, so its number is checked here
    // first.
    if (it == prim.attributes.end() || it->second < 0 || it->second >= int(m.accessors.size()))
        return;
    // ReadFloats fills absent components with zeros, so a three-component colour would come out
    // fully transparent; its alpha is set to 1 instead.
    bool rgb = m.accessors[size_t(it->second)].type == TINYGLTF_TYPE_VEC3;
    std::vector<float> c = Attribute(m, prim.attributes, "COLOR_0", 4, g.vertices.size());
    if (c.empty())
        return;
    g.colors.resize(g.vertices.size());
    for (size_t i = 0; i < g.colors.size(); ++i)
        g.colors[i] = {c[i * 4], c[i * 4 + 1], c[i * 4 + 2], rgb ? 1.0f : c[i * 4 + 3]};
}

void ReadSkinStreams(const tinygltf::Model& m, const tinygltf::Primitive& prim, Geometry& g) {
    size_t count = g.vertices.size();
    std::vector<float> joints = Attribute(m, prim.attributes, "JOINTS_0", 4, count);
    std::vector<float> weights = Attribute(m, prim.attributes, "WEIGHTS_0", 4, count);
    // Joints and weights are kept together or not at all, four of each per vertex.
    if (joints.empty() || weights.empty())
        return;
    g.joints.resize(joints.size());
    for (size_t i = 0; i < joints.size(); ++i)
        g.joints[i] = uint16_t(joints[i]);
    g.weights = std::move(weights);
}

void ReadTargets(const tinygltf::Model& m, const tinygltf::Primitive& prim,
                 const std::vector<double>& meshWeights, Geometry& g) {
    size_t count = g.vertices.size();
    for (const auto& target : prim.targets) {
        // Added before its streams are read, so a target with nothing usable still holds its place
        // and the later ones stay in step with their weights.
        MorphTarget& t = g.targets.emplace_back();
        std::vector<float> p = Attribute(m, target, "POSITION", 3, count);
        std::vector<float> n = Attribute(m, target, "NORMAL", 3, count);
        // A morph target's tangent is an xyz offset without the side in w that the base tangents
        // carry.
        std::vector<float> tangents = Attribute(m, target, "TANGENT", 3, count);
        if (!p.empty())
            for (size_t i = 0; i < count; ++i)
                t.positions.push_back(MirroredAt(p, i));
        if (!n.empty())
            for (size_t i = 0; i < count; ++i)
                t.normals.push_back(MirroredAt(n, i));
        if (!tangents.empty())
            for (size_t i = 0; i < count; ++i)
                t.tangents.push_back(MirroredAt(tangents, i));
    }
    // One weight per target: three targets with the mesh weights {0.5} get 0.5, 0 and 0, and
    // surplus weights are ignored.
    g.targetWeights.assign(g.targets.size(), 0.0f);
    for (size_t i = 0; i < g.targets.size() && i < meshWeights.size(); ++i)
        g.targetWeights[i] = float(meshWeights[i]);
}

} // namespace

// Expects an empty g, because bounds and targets are added to what is there. The primitive must
// have a POSITION attribute: at() throws without one.
bool ReadGltfGeometry(const tinygltf::Model& m, const tinygltf::Primitive& prim,
                      const std::vector<double>& meshWeights, Geometry& g, std::string& why) {
    std::vector<float> pos;
    if (!ReadFloats(m, prim.attributes.at("POSITION"), 3, pos)) {
        why = "unreadable positions";
        return false;
    }
    size_t count = pos.size() / 3;
    std::vector<float> normal = Attribute(m, prim.attributes, "NORMAL", 3, count);
    std::vector<float> uv = Attribute(m, prim.attributes, "TEXCOORD_0", 2, count);
    // Missing normals and coordinates become zeros here, so the loop below can index both without
    // a test.
    normal.resize(count * 3);
    uv.resize(count * 2);
    g.vertices.resize(count);
    for (size_t i = 0; i < count; ++i) {
        Vector3 p = MirroredAt(pos, i);
        Vector3 n = MirroredAt(normal, i);
        g.vertices[i] = {p.x, p.y, p.z, n.x, n.y, n.z, uv[i * 2], uv[i * 2 + 1]};
        g.bounds.Add(p);
    }
    ReadColors(m, prim, g);
    g.uv1 = Attribute(m, prim.attributes, "TEXCOORD_1", 2, count);
    g.tangents = Attribute(m, prim.attributes, "TANGENT", 4, count);
    for (size_t i = 0; i < g.tangents.size(); i += 4) {
        // Mirroring x flips the bitangent's side as well.
        g.tangents[i] = -g.tangents[i];
        // The result is exactly 1 or -1: a w of 1 becomes -1, -1 becomes 1, and 0 counts as
        // positive and becomes -1.
        g.tangents[i + 3] = g.tangents[i + 3] < 0 ? 1.0f : -1.0f;
    }
    ReadSkinStreams(m, prim, g);
    ReadTargets(m, prim, meshWeights, g);
    if (prim.indices >= 0)
        return ReadIndices(m, prim.indices, count, g.indices, why);
    // Without indices each three vertices in order form a triangle and a remainder is left out: 8
    // vertices give 6 indices.
    g.indices.resize(count - count % 3);
    for (size_t i = 0; i < g.indices.size(); ++i)
        g.indices[i] = uint32_t(i);
    return true;
}

} // namespace folio::render
