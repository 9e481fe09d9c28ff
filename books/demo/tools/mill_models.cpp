/*
 * Builds three separate glTF models, the mill's body, its sails and a water wheel. Each writer
 * fills its own GltfWriter: materials first, then meshes shaped from boxes and turned profiles,
 * then nodes, and last a root over them. That order is needed because a mesh takes a material's
 * index and a node takes the indices of its mesh and children. The writers share no state, and
 * each returns what WriteGlb reports.
 */
#include "gltf_writer.h"
#include "model_parts.h"
#include "model_shapes.h"
#include "page_models.h"

#include <cmath>

namespace folio::demo {
namespace {

constexpr float kTowerHeight = 0.095f;

float MillRadius(float y) {
    // Follows the same slope as the tower's lathe profile in WriteMill, 0.025 at the ground to
    // 0.02 at the top; change one without the other and the door and windows float or sink.
    return 0.025f - 0.005f * y / kTowerHeight;
}

// A box on the tower's front (-Z), from x0..x1 and y0..y1, standing `depth` proud of it.
MeshData OnFront(float x0, float x1, float y0, float y1, float depth) {
    // The wall leans inward, so the front is measured from y0, where the tower is wider, and the
    // back from y1. For the door, y 0 to 0.022 gives z from -0.026 to about -0.0208, which buries
    // its back in the wall.
    return Box({x0, y0, -MillRadius(y0) - depth}, {x1, y1, -MillRadius(y1) + 0.003f});
}

} // namespace

bool WriteMill(const std::filesystem::path& file) {
    GltfWriter g;
    int stone = g.AddMaterial(Textured("Stone", StoneBlocks(), {1, 0.95f, 0.84f, 1}));
    int wood = g.AddMaterial(Textured("Cap", Planks(), {1, 0.62f, 0.55f, 1}));
    int door = g.AddMaterial(Textured("Door", Planks(), {0.6f, 0.55f, 0.5f, 1}));
    int glass = g.AddMaterial(Plain("Window", {0.12f, 0.16f, 0.22f, 1}, 0.1f));
    int iron = g.AddMaterial(Metal("Axle", {0.25f, 0.26f, 0.28f, 1}, 0.4f));
    // Starting and ending the profile at radius 0 makes the lathe close the bottom and top with
    // discs.
    MeshData tower = Lathe({{0, 0}, {0.025f, 0}, {0.02f, kTowerHeight}, {0, kTowerHeight}}, 28);
    MeshData cap = Lathe({{0, kTowerHeight},
                          {0.024f, kTowerHeight},
                          {0.023f, 0.101f},
                          {0.016f, 0.114f},
                          {0.006f, 0.121f},
                          {0, 0.122f}},
                         28);
    MeshData windows = OnFront(-0.004f, 0.004f, 0.05f, 0.062f, 0.0008f);
    MeshData side = OnFront(-0.0035f, 0.0035f, 0.075f, 0.085f, 0.0008f);
    // Turning about Y swings the window round the tower's own axis, so it keeps its depth in the
    // wall; 0.9 radians, about 52 degrees, takes it toward -X.
    windows.Append(Turned(side, AxisAngle({0, 1, 0}, 0.9f)));
    MeshData axle = Box({-0.0025f, 0.1155f, -0.03f}, {0.0025f, 0.1205f, -0.01f});
    std::vector<int> parts = {
        g.AddNode({.name = "Tower", .mesh = g.AddMesh("Tower", UvScaled(tower, {3, 2.5f}), stone)}),
        g.AddNode({.name = "Cap", .mesh = g.AddMesh("Cap", UvScaled(cap, {2, 1}), wood)}),
        g.AddNode({.name = "Door",
                   .mesh = g.AddMesh("Door", OnFront(-0.0055f, 0.0055f, 0, 0.022f, 0.001f), door)}),
        g.AddNode({.name = "Windows", .mesh = g.AddMesh("Windows", windows, glass)}),
        g.AddNode({.name = "Axle", .mesh = g.AddMesh("Axle", axle, iron)})};
    g.SetRoots({g.AddNode({.name = "Mill", .children = parts})});
    return g.WriteGlb(file);
}

bool WriteMillSails(const std::filesystem::path& file) {
    GltfWriter g;
    int wood = g.AddMaterial(Plain("Stocks", {0.42f, 0.27f, 0.15f, 1}, 0.7f));
    int cloth = g.AddMaterial(Plain("Canvas", {0.94f, 0.91f, 0.82f, 1}, 0.9f, true));
    const float at = 0.032f; // the sails' plane along the axis
    MeshData frame = Ball({0, at, 0}, 0.005f, {1, 0.6f, 1}, 6);
    frame.Append(Box({-0.002f, 0, -0.002f}, {0.002f, at, 0.002f}));
    MeshData canvas;
    for (int k = 0; k < 4; ++k) {
        Vec4 turn = AxisAngle({0, 1, 0}, kPi / 2 * float(k));
        MeshData stock = Box({0.003f, at - 0.0015f, -0.0012f}, {0.062f, at + 0.0015f, 0.0012f});
        // Cross bars of the lattice, and the cloth laid over them on the trailing side.
        for (float x = 0.018f; x < 0.062f; x += 0.008f)
            stock.Append(Box({x, at - 0.001f, -0.011f}, {x + 0.0012f, at + 0.001f, 0.0012f}));
        MeshData sail = Box({0.016f, at - 0.0004f, -0.0105f}, {0.061f, at + 0.0004f, -0.0012f});
        frame.Append(Turned(stock, turn));
        canvas.Append(Turned(sail, turn));
    }
    std::vector<int> parts = {
        g.AddNode({.name = "Stocks", .mesh = g.AddMesh("Stocks", frame, wood)}),
        g.AddNode({.name = "Canvas", .mesh = g.AddMesh("Canvas", canvas, cloth)})};
    g.SetRoots({g.AddNode({.name = "Sails", .children = parts})});
    return g.WriteGlb(file);
}

bool WriteWaterWheel(const std::filesystem::path& file) {
    GltfWriter g;
    int wood = g.AddMaterial(Textured("Wood", Planks(), {0.8f, 0.7f, 0.6f, 1}));
    int iron = g.AddMaterial(Metal("Hub", {0.25f, 0.26f, 0.28f, 1}, 0.4f));
    const float radius = 0.025f, half = 0.006f;
    Vec4 toX = AxisAngle({0, 0, 1}, kPi / 2);
    MeshData wheel;
    // toX sends +Y to -X, so the rim lathed over heights -0.006 to -0.0045 ends at x 0.006 to
    // 0.0045; the two rims only trade sides.
    for (float x : {-half, half - 0.0015f}) {
        MeshData rim = Lathe({{radius - 0.003f, x},
                              {radius, x},
                              {radius, x + 0.0015f},
                              {radius - 0.003f, x + 0.0015f},
                              {radius - 0.003f, x}},
                             24);
        wheel.Append(Turned(rim, toX));
    }
    for (int k = 0; k < 12; ++k) {
        Vec4 turn = AxisAngle({1, 0, 0}, 2 * kPi * float(k) / 12);
        // The paddle spans both rims and reaches 2 mm beyond them, while the spoke overlaps its
        // inner end, so the paddles tie the spokes to the rims.
        MeshData paddle = Box({-half, radius - 0.009f, -0.0008f}, {half, radius + 0.002f, 0.0008f});
        MeshData spoke = Box({-0.001f, 0, -0.0008f}, {0.001f, radius - 0.002f, 0.0008f});
        paddle.Append(spoke);
        wheel.Append(Turned(paddle, turn));
    }
    MeshData hub = Lathe({{0, -half - 0.003f},
                          {0.004f, -half - 0.003f},
                          {0.004f, half + 0.003f},
                          {0, half + 0.003f}},
                         12);
    Turned(hub, toX);
    std::vector<int> parts = {g.AddNode({.name = "Wheel", .mesh = g.AddMesh("Wheel", wheel, wood)}),
                              g.AddNode({.name = "Hub", .mesh = g.AddMesh("Hub", hub, iron)})};
    g.SetRoots({g.AddNode({.name = "WaterWheel", .children = parts})});
    return g.WriteGlb(file);
}

} // namespace folio::demo
