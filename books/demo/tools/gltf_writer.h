// A small glTF 2.0 binary (.glb) writer for the demo's generated models: meshes with normals and
// texture coordinates, skin weights and morph targets; metallic-roughness materials with embedded
// PNG textures and a normal map; a node tree, skins and node animations.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace folio::demo {

using Vec2 = std::array<float, 2>;
using Vec3 = std::array<float, 3>;
using Vec4 = std::array<float, 4>;
using Joints = std::array<uint16_t, 4>;

// Offsets of a mesh's vertices, one per vertex, blended in by the node's weight.
struct MorphData {
    std::vector<Vec3> positions{};
    std::vector<Vec3> normals{};
};

struct MeshData {
    std::vector<Vec3> positions{};
    std::vector<Vec3> normals{};
    std::vector<Vec2> uvs{};
    std::vector<uint32_t> indices{};
    // Empty on a mesh that no skin moves; else four joints (indices into the skin) and their
    // weights per vertex.
    std::vector<Joints> joints{};
    std::vector<Vec4> weights{};
    std::vector<MorphData> targets{};

    // Appends `other`, its indices moved past this mesh's vertices, with its skin weights (bind
    // both meshes or neither); morph targets are not appended.
    void Append(const MeshData& other);
    // Every vertex moved by `joint` alone.
    void BindTo(uint16_t joint);
};

struct MaterialData {
    std::string name{};
    Vec4 baseColor{1, 1, 1, 1}; // alpha below 1 blends
    float metallic = 0;
    float roughness = 0.8f;
    Vec3 emissive{0, 0, 0};
    // Empty: no texture. The metallic-roughness map holds roughness in G and metalness in B.
    std::vector<uint8_t> baseColorPng{};
    std::vector<uint8_t> metallicRoughnessPng{};
    std::vector<uint8_t> normalPng{}; // tangent space, +Y up the image
    float normalScale = 1;
    bool doubleSided = false;
};

struct NodeData {
    std::string name{};
    Vec3 translation{0, 0, 0};
    Vec4 rotation{0, 0, 0, 1}; // quaternion x, y, z, w
    int mesh = -1;
    std::vector<int> children{};
    int skin = -1;
};

struct ChannelData {
    int node = 0;
    std::string path{}; // "translation", "rotation", "scale" or "weights"
    std::vector<float> times{};
    std::vector<float> values{}; // 3 or 4 per time, or one per morph target
};

struct AnimationData {
    std::string name{};
    std::vector<ChannelData> channels{};
};

class GltfWriter {
public:
    int AddMaterial(MaterialData material);
    // One primitive per mesh, drawn with `material`.
    int AddMesh(std::string name, const MeshData& mesh, int material);
    int AddNode(NodeData node);
    // A skin over `joints` (node indices) bound in their rest placement below the skeleton's top
    // joint; add it once the joints' nodes and their children are set.
    int AddSkin(std::vector<int> joints);
    void AddAnimation(AnimationData animation) { animations.push_back(std::move(animation)); }
    void SetRoots(std::vector<int> nodes) { roots = std::move(nodes); }

    bool WriteGlb(const std::filesystem::path& file) const;

private:
    struct MeshEntry {
        std::string name;
        MeshData data;
        int material;
    };
    std::vector<MaterialData> materials;
    std::vector<MeshEntry> meshes;
    std::vector<NodeData> nodes;
    std::vector<std::vector<int>> skins;
    std::vector<AnimationData> animations;
    std::vector<int> roots;
};

} // namespace folio::demo
