// A small glTF 2.0 binary (.glb) writer for the demo's generated models: meshes with normals and
// texture coordinates, materials with an optional embedded PNG, a node tree and node animations.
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

struct MeshData {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<uint32_t> indices;

    // Appends `other`, its indices moved past this mesh's vertices.
    void Append(const MeshData& other);
};

struct MaterialData {
    std::string name;
    Vec4 baseColor{1, 1, 1, 1};
    std::vector<uint8_t> png; // empty: no texture
};

struct NodeData {
    std::string name;
    Vec3 translation{0, 0, 0};
    Vec4 rotation{0, 0, 0, 1}; // quaternion x, y, z, w
    int mesh = -1;
    std::vector<int> children;
};

struct ChannelData {
    int node = 0;
    std::string path; // "translation" or "rotation"
    std::vector<float> times;
    std::vector<float> values; // 3 or 4 per time
};

struct AnimationData {
    std::string name;
    std::vector<ChannelData> channels;
};

class GltfWriter {
public:
    int AddMaterial(MaterialData material);
    // One primitive per mesh, drawn with `material`.
    int AddMesh(std::string name, const MeshData& mesh, int material);
    int AddNode(NodeData node);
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
    std::vector<AnimationData> animations;
    std::vector<int> roots;
};

} // namespace folio::demo
