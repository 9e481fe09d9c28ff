// A drawable model on the CPU, whichever file or shape it came from: geometry, images, a node
// tree and node animations, in the engine's axes (left-handed, +Y up, +Z forward).
#pragma once

#include "platform/engine/math.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folio::render {

struct Vertex {
    float px, py, pz;
    float nx, ny, nz;
    float u, v; // v down: 0 is the image's top row
};

struct Bounds {
    Vector3 min{1e30f, 1e30f, 1e30f};
    Vector3 max{-1e30f, -1e30f, -1e30f};
    bool Empty() const { return min.x > max.x; }
    void Add(Vector3 p);
};

// One morph target: offsets added to each vertex, weighted (empty when the file has none).
struct MorphTarget {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector3> tangents; // of the tangents' xyz
    Bounds offsets;                // of `positions`
};

// A coarser stand-in for a geometry's triangles over the same vertices, for when it is small on
// screen.
struct DetailLevel {
    uint32_t first = 0, count = 0; // a range of Geometry::coarseIndices
    float error = 0;               // how far its surface may stray from the full one, model units
};

struct Geometry {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices; // triangle list
    Bounds bounds;                 // at rest: no skin, no morph
    // Streams beside `vertices`, each empty or one entry per vertex.
    std::vector<Color> colors;    // linear RGBA
    std::vector<float> uv1;       // second UV set, 2 per vertex, v down like `Vertex::v`
    std::vector<float> tangents;  // 4 per vertex: xyz, then w = +-1 the bitangent's side
    std::vector<uint16_t> joints; // 4 per vertex, indices into the part's skin's joints
    std::vector<float> weights;   // 4 per vertex, summing to 1
    std::vector<MorphTarget> targets;
    std::vector<float> targetWeights; // the mesh's own weights, one per target
    std::vector<Bounds> jointBounds;  // rest vertices each joint moves, by joint index
    std::vector<uint32_t> coarseIndices;
    std::vector<DetailLevel> levels; // fewer and fewer triangles; none: always drawn in full
};

// RGBA8, rows top first, straight alpha.
struct ImageData {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool translucent = false; // some pixel has alpha below 1
};

struct Sampler {
    enum class Wrap { Repeat, MirroredRepeat, ClampToEdge };
    enum class Filter {
        Nearest,
        Linear,
        NearestMipmapNearest,
        LinearMipmapNearest,
        NearestMipmapLinear,
        LinearMipmapLinear
    };
    Wrap wrapS = Wrap::Repeat;
    Wrap wrapT = Wrap::Repeat;
    Filter mag = Filter::Linear;
    Filter min = Filter::LinearMipmapLinear;
};

// uv' = offset + R(rotation) * (scale * uv), in the file's UV space (v down).
struct UvTransform {
    float offset[2] = {0, 0};
    float rotation = 0; // radians, counter-clockwise in the image
    float scale[2] = {1, 1};
    bool Identity() const {
        return offset[0] == 0 && offset[1] == 0 && rotation == 0 && scale[0] == 1 && scale[1] == 1;
    }
};

struct TextureRef {
    int image = -1;   // index into images, or none
    int texCoord = 0; // 0: Vertex::u/v, 1: Geometry::uv1
    Sampler sampler;
    UvTransform transform;
    bool Present() const { return image >= 0; }
};

// glTF's metallic-roughness material. Factors are linear; the base colour and emissive images
// hold sRGB values, the others linear data.
struct PbrMaterial {
    enum class Alpha { Opaque, Mask, Blend };
    Color baseColor = Color::White();
    TextureRef baseColorTexture;
    float metallic = 1;
    float roughness = 1;
    TextureRef metallicRoughnessTexture; // roughness in G, metallic in B
    TextureRef normalTexture;
    float normalScale = 1;
    TextureRef occlusionTexture; // in R
    float occlusionStrength = 1;
    Vector3 emissive; // already times any emissive strength
    TextureRef emissiveTexture;
    Alpha alpha = Alpha::Opaque;
    float alphaCutoff = 0.5f;
    bool doubleSided = true; // false: its back faces are not drawn
    bool unlit = false;      // base colour only, no light
};

// One drawn piece: a geometry with its material, on the node that holds the part.
struct Part {
    int geometry = 0;
    PbrMaterial material;
    int skin = -1; // index into skins, or none
};

// Joints are model nodes; inverse bind matrices are in the engine's axes.
struct Skin {
    std::vector<int> joints;
    std::vector<Matrix4> inverseBind; // one per joint
};

struct Node {
    int parent = -1; // nodes come parents first
    Vector3 translation;
    Quaternion rotation;
    Vector3 scale = Vector3::One();
    std::vector<float> weights; // morph weights of its parts, one per target
    std::vector<int> parts;
};

struct Channel {
    enum class Path { Translation, Rotation, Scale, Weights };
    enum class Interpolation { Linear, Step, CubicSpline };
    int node = 0;
    Path path = Path::Translation;
    Interpolation interpolation = Interpolation::Linear;
    int width = 3;             // floats per value: 3, 4, or the number of morph targets
    std::vector<float> times;  // ascending
    std::vector<float> values; // `width` per key; cubic: in-tangent, value, out-tangent per key
};

struct NodeAnimation {
    std::string name;
    float length = 0;
    std::vector<Channel> channels;
};

struct ModelData {
    std::vector<Geometry> geometries;
    std::vector<ImageData> images;
    std::vector<Part> parts;
    std::vector<Node> nodes;
    std::vector<Skin> skins;
    std::vector<NodeAnimation> animations;
    std::vector<std::string> animationNames;    // of `animations`, in order, to look them up
    Bounds bounds;                              // of every part at rest, in model space
    std::vector<std::string> ignoredExtensions; // the file uses them; drawn without

    static constexpr int kNoAnimation = -1;   // as FindGltfAnimation's kNoGltfAnimation
    static constexpr int kAllAnimations = -2; // and kEveryGltfAnimation
    // By name, or "#0", "#1" ... by index; "" is every animation together (none if it has none).
    int FindAnimation(std::string_view name) const;
    // Model-space matrices of every node; with an animation, sampled at `time` (looping).
    // `scratch` holds every node's sampled placement and morph weights afterwards.
    void NodeMatrices(int animation, double time, std::vector<Matrix4>& out,
                      std::vector<Node>& scratch) const;
    void ComputeBounds();
};

} // namespace folio::render
