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

struct Geometry {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices; // triangle list
    Bounds bounds;
};

// RGBA8, rows top first, straight alpha.
struct ImageData {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool translucent = false; // some pixel has alpha below 1
};

// One drawn piece: a geometry with its material.
struct Part {
    int geometry = 0;
    Color baseColor = Color::White();
    int image = -1;          // index into images, or none
    bool blended = false;    // the file asks for blending
    bool doubleSided = true; // false: its back faces are not drawn
};

struct Node {
    int parent = -1; // nodes come parents first
    Vector3 translation;
    Quaternion rotation;
    Vector3 scale = Vector3::One();
    std::vector<int> parts;
};

struct Channel {
    enum class Path { Translation, Rotation, Scale };
    int node = 0;
    Path path = Path::Translation;
    bool step = false;
    std::vector<float> times;  // ascending
    std::vector<float> values; // 3 or 4 floats per key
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
    std::vector<NodeAnimation> animations;
    Bounds bounds; // of every part at rest, in model space

    int FindAnimation(std::string_view name) const;
    // Model-space matrices of every node; with an animation, sampled at `time` (looping).
    void NodeMatrices(int animation, double time, std::vector<Matrix4>& out,
                      std::vector<Node>& scratch) const;
    void ComputeBounds();
};

} // namespace folio::render
