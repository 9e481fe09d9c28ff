/*
 * Builds meshes in code and saves them through GltfWriter, whose Add calls return indices that
 * later calls take. Work therefore runs bottom up: materials, meshes that name a material, nodes
 * that name a mesh and their children, animations that name a node, and last the root. Two pairs
 * of helpers must agree: Pennant's morph targets with WaveKeys' weights, and TowerRadius with the
 * tower's profile in WriteLighthouse. Models() pairs the builders with their output paths, and a
 * builder's result is that of its final WriteGlb.
 */
#include "demo_models.h"

#include "gltf_writer.h"
#include "keeper_model.h"
#include "model_parts.h"
#include "model_shapes.h"
#include "model_textures.h"
#include "page_models.h"

#include <algorithm>
#include <cmath>

namespace folio::demo {
namespace {

// `count` thin upright bars from `y0` to `y1` standing on a circle of `radius`.
MeshData Bars(int count, float radius, float y0, float y1, float width) {
    MeshData m;
    for (int i = 0; i < count; ++i) {
        // The half step keeps 8 or 12 bars off the X and Z axes: of 12, the first stands at 15
        // degrees.
        float a = 2 * kPi * (float(i) + 0.5f) / float(count);
        float x = radius * std::cos(a), z = radius * std::sin(a), h = width / 2;
        m.Append(Box({x - h, y0, z - h}, {x + h, y1, z + h}));
    }
    return m;
}

// A ring of square section at `height`, between radii `inner` and `outer`.
MeshData Ring(float inner, float outer, float height, float thickness, int segments) {
    // The first point is repeated at the end to close the section; without it the ring would lack
    // its inner wall.
    return Lathe({{inner, height},
                  {outer, height},
                  {outer, height + thickness},
                  {inner, height + thickness},
                  {inner, height}},
                 segments);
}

// A pennant from the pole at x0 to its tip at x1, with two morph targets whose weights
// (cos, sin) of a turning phase send a wave from the pole to the tip.
MeshData Pennant(float x0, float x1, float y0, float y1) {
    MeshData m = Grid({x0, y0}, {x1, y1}, 10, 2);
    // k fits 1.1 wavelengths along the cloth. Below, t runs from 0 at the pole to 1 at the tip and
    // scales the displacement, so the edge at the pole stays fixed and the tip swings up to 3.5
    // mm.
    const float amplitude = 0.0035f, k = 2 * kPi * 1.1f, length = x1 - x0;
    MorphData sine, cosine;
    for (const Vec3& p : m.positions) {
        float t = (p[0] - x0) / length;
        float s = std::sin(k * t), c = std::cos(k * t);
        // With weights (cos f, sin f) the two targets add up to amplitude * t * sin(k * t - f), so
        // a growing phase f moves the crests toward the tip. One target alone could only swing in
        // place.
        sine.positions.push_back({0, 0, amplitude * t * s});
        cosine.positions.push_back({0, 0, -amplitude * t * c});
        // The slopes dz/dx of both displacements, by the product rule; the normals tilt against
        // them so that shading follows the wave.
        float ds = amplitude * (s + t * k * c) / length, dc = -amplitude * (c - t * k * s) / length;
        sine.normals.push_back({-ds, 0, 0});
        cosine.normals.push_back({-dc, 0, 0});
    }
    // The order must match the weights in WaveKeys; swapped, the wave would run from the tip to
    // the pole.
    m.targets = {sine, cosine};
    return m;
}

// The weights keys of a pennant's wave: one travelling wave each `period` seconds.
ChannelData WaveKeys(int node, float period) {
    ChannelData c{.node = node, .path = "weights", .times = Times(16, period), .values = {}};
    for (float t : c.times) {
        float phase = 2 * kPi * t / period;
        // Two floats per key time, one for each morph target: at 0.2 s of a 0.8 s period the phase
        // is a quarter turn and the weights are (0, 1).
        c.values.insert(c.values.end(), {std::cos(phase), std::sin(phase)});
    }
    return c;
}

// The tower's radius at height y: it narrows from 35 mm at the foot to 24 mm at the gallery.
float TowerRadius(float y) {
    // These numbers repeat two corners of the tower's profile in WriteLighthouse; change both
    // together, or the door and windows will sink in or float. Halfway up, y = 0.075 gives 29.5
    // mm.
    return 0.035f - 0.011f * y / 0.15f;
}

// A box standing proud of the tower's face toward the reader (-Z), from x0..x1 and y0..y1.
MeshData OnTower(float x0, float x1, float y0, float y1, float depth) {
    // Because the tower tapers, the back is measured at the narrower top edge and sunk 3 mm, the
    // front at the wider bottom edge plus depth. The window from 62 to 74 mm thus reaches from
    // 26.6 to 31.3 mm off the axis, with no gap behind it.
    float inner = TowerRadius(y1) - 0.003f, outer = TowerRadius(y0) + depth;
    return Box({x0, y0, -outer}, {x1, y1, -inner});
}

bool WriteLighthouse(const std::filesystem::path& file) {
    GltfWriter g;
    int paint = g.AddMaterial(Textured("PaintedBrick", PaintedBricks()));
    int stone = g.AddMaterial(Textured("Stone", StoneBlocks()));
    int iron = g.AddMaterial(Metal("Railing", {0.12f, 0.13f, 0.14f, 1}, 0.35f));
    int copper = g.AddMaterial(Metal("Roof", {0.32f, 0.52f, 0.46f, 1}, 0.45f));
    int glass = g.AddMaterial({.name = "LampGlass",
                               .baseColor = {1, 0.92f, 0.6f, 1},
                               .roughness = 0.08f,
                               .emissive = {1, 0.78f, 0.3f}});
    int light = g.AddMaterial({.name = "Beam",
                               .baseColor = {1, 0.95f, 0.7f, 1},
                               .roughness = 0.5f,
                               .emissive = {1, 0.9f, 0.55f}});
    int window = g.AddMaterial({.name = "Window",
                                .baseColor = {0.2f, 0.16f, 0.1f, 1},
                                .roughness = 0.2f,
                                .emissive = {0.55f, 0.38f, 0.12f}});
    int door = g.AddMaterial(Textured("Door", Planks(), {0.55f, 0.5f, 0.5f, 1}));
    MaterialData cloth{.name = "Flag", .baseColor = {0.85f, 0.12f, 0.1f, 1}, .roughness = 0.9f};
    cloth.doubleSided = true;
    int flag = g.AddMaterial(cloth);

    // The parts stack by shared heights: 0.158 is the gallery's top and the foot of railing and
    // lamp, 0.19 the lamp's top and the roof's underside. Moving one means moving the others.
    MeshData tower = Lathe({{0, 0}, {0.035f, 0}, {0.024f, 0.15f}, {0, 0.15f}}, 32);
    MeshData base = Lathe({{0, 0}, {0.042f, 0}, {0.042f, 0.008f}, {0.034f, 0.008f}}, 32);
    MeshData gallery = Lathe({{0, 0.147f}, {0.037f, 0.15f}, {0.037f, 0.158f}, {0, 0.158f}}, 32);
    MeshData rail = Bars(12, 0.035f, 0.158f, 0.172f, 0.0014f);
    rail.Append(Ring(0.0338f, 0.0362f, 0.171f, 0.0018f, 32));
    rail.Append(Ring(0.0342f, 0.0358f, 0.1645f, 0.0012f, 32));
    rail.Append(Bars(8, 0.0185f, 0.158f, 0.19f, 0.0016f));
    MeshData roof =
        Lathe({{0, 0.19f}, {0.028f, 0.19f}, {0.027f, 0.193f}, {0.012f, 0.205f}, {0, 0.213f}}, 32);
    roof.Append(Ball({0, 0.2145f, 0}, 0.0028f));
    roof.Append(Box({-0.0007f, 0.213f, -0.0007f}, {0.0007f, 0.232f, 0.0007f}));
    MeshData windows = OnTower(-0.0035f, 0.0035f, 0.062f, 0.074f, 0.0008f);
    windows.Append(OnTower(-0.003f, 0.003f, 0.105f, 0.116f, 0.0008f));
    MeshData lamp = Lathe({{0, 0.158f}, {0.018f, 0.158f}, {0.018f, 0.19f}, {0, 0.19f}}, 24);
    MeshData beams = Box({-0.06f, 0.17f, -0.004f}, {0.06f, 0.178f, 0.004f});

    auto Part = [&](const char* name, const MeshData& mesh, int material) {
        return g.AddNode({.name = name, .mesh = g.AddMesh(name, mesh, material)});
    };
    // The beams are a child of the lamp, so the lamp's rotation sweeps them round; the lamp is
    // centred on the Y axis and needs no offset.
    int lampNode = g.AddNode({.name = "Lamp",
                              .mesh = g.AddMesh("Lamp", lamp, glass),
                              .children = {Part("Beams", beams, light)}});
    int flagNode = Part("Flag", Pennant(0.0007f, 0.017f, 0.2215f, 0.2305f), flag);
    std::vector<int> parts = {
        Part("Tower", UvScaled(tower, {1, 1}), paint),
        Part("Base", UvScaled(base, {3, 0.25f}), stone),
        Part("Gallery", UvScaled(gallery, {4, 0.5f}), stone),
        Part("Railing", rail, iron),
        Part("Roof", roof, copper),
        Part("Windows", windows, window),
        Part("Door", OnTower(-0.0055f, 0.0055f, 0.008f, 0.027f, 0.0012f), door),
        lampNode,
        flagNode};
    int root = g.AddNode({.name = "Lighthouse", .children = parts});
    std::vector<float> times = Times(8, 4);
    // Separate clips let the two motions keep their own periods: five waves of 0.8 s fit in the 4
    // s of LampTurn.
    g.AddAnimation({"LampTurn", {{lampNode, "rotation", times, TurnKeys(times, 4)}}});
    g.AddAnimation({"FlagWave", {WaveKeys(flagNode, 0.8f)}});
    g.SetRoots({root});
    return g.WriteGlb(file);
}

bool WriteShip(const std::filesystem::path& file) {
    GltfWriter g;
    int wood = g.AddMaterial(Textured("Planks", Planks()));
    MaterialData sailCloth{
        .name = "Sail", .baseColor = {0.96f, 0.94f, 0.86f, 1}, .roughness = 0.9f};
    sailCloth.doubleSided = true;
    int canvas = g.AddMaterial(sailCloth);
    int flag = g.AddMaterial({.name = "Flag", .baseColor = {0.85f, 0.15f, 0.12f, 1}});
    MeshData hullMesh = Hull(0.16f, 0.05f, 0.03f);
    int hull = g.AddMesh("Hull", UvScaled(hullMesh, {2, 1}), wood);
    MeshData rig = Box({-0.002f, 0.02f, -0.002f}, {0.002f, 0.14f, 0.002f});
    rig.Append(Box({-0.003f, 0.1f, -0.03f}, {0.003f, 0.104f, 0.03f}));
    int mast = g.AddMesh("Mast", rig, wood);
    int sail = g.AddMesh("Sail", Box({-0.001f, 0.045f, -0.028f}, {0.001f, 0.1f, 0.028f}), canvas);
    int pennant = g.AddMesh("Flag", Box({0, 0.125f, -0.001f}, {0.025f, 0.138f, 0.001f}), flag);
    std::vector<int> parts = {
        g.AddNode({.name = "Hull", .mesh = hull}), g.AddNode({.name = "Mast", .mesh = mast}),
        g.AddNode({.name = "Sail", .mesh = sail}), g.AddNode({.name = "Flag", .mesh = pennant})};
    int root = g.AddNode({.name = "Ship", .children = parts});
    std::vector<float> times = Times(12, 3);
    std::vector<float> bob, roll;
    for (float t : times) {
        float phase = 2 * kPi * t / 3;
        bob.insert(bob.end(), {0, 0.006f * std::sin(phase), 0});
        // A quaternion takes half the angle, so 0.06 here means a roll of up to 0.12 rad, about 7
        // degrees, to either side about X. The added 1 rad keeps roll and bob from peaking
        // together.
        float half = 0.06f * std::sin(phase + 1);
        roll.insert(roll.end(), {std::sin(half), 0, 0, std::cos(half)});
    }
    // Both channels drive the root, so hull, mast, sail and flag move as one. They share the key
    // times, with three floats per key for translation and four for rotation.
    g.AddAnimation({"Sail", {{root, "translation", times, bob}, {root, "rotation", times, roll}}});
    g.SetRoots({root});
    return g.WriteGlb(file);
}

bool WriteGear(const std::filesystem::path& file, float radius, int teeth, float red) {
    GltfWriter g;
    int brass = g.AddMaterial(Metal("Brass", {red, red * 0.66f, 0.2f, 1}, 0.4f));
    int steel = g.AddMaterial(Metal("Axle", {0.6f, 0.62f, 0.65f, 1}, 0.25f));
    MeshData gear = Gear(radius * 0.82f, radius, teeth, 0.012f);
    MeshData axle = Box({-0.01f, -0.006f, -0.006f}, {0.01f, 0.006f, 0.006f});
    int root = g.AddNode(
        {.name = "Gear",
         .mesh = g.AddMesh("Gear", gear, brass),
         .children = {g.AddNode({.name = "Axle", .mesh = g.AddMesh("Axle", axle, steel)})}});
    g.SetRoots({root});
    return g.WriteGlb(file);
}

bool WriteClockBase(const std::filesystem::path& file) {
    GltfWriter g;
    int wood = g.AddMaterial(Textured("Case", Planks()));
    MeshData base = Box({-0.05f, 0, -0.06f}, {0.12f, 0.012f, 0.06f});
    base.Append(Box({-0.012f, 0.012f, -0.008f}, {-0.004f, 0.06f, 0.008f}));
    base.Append(Box({0.058f, 0.012f, -0.008f}, {0.066f, 0.09f, 0.008f}));
    int mesh = g.AddMesh("Base", base, wood);
    g.SetRoots({g.AddNode({.name = "Base", .mesh = mesh})});
    return g.WriteGlb(file);
}

} // namespace

// The lambdas fix a gear's size because write takes only a path. The garden's two gears have
// nearly the same tooth pitch, 2 pi * 0.05 / 16 = 19.6 mm and 2 pi * 0.028 / 9 = 19.5 mm; changing
// one radius or tooth count alone would spoil their fit.
std::vector<Model> Models() {
    return {
        {"content-src/MainScene/models/lighthouse.glb", WriteLighthouse},
        {"content-src/MainScene/models/ship.glb", WriteShip},
        {"content-src/MainScene/models/keeper.glb", WriteKeeper},
        {"content-src/MainScene/models/crab.glb", WriteCrab},
        {"content-src/MainScene/models/gull.glb", WriteGull},
        {"content-src/MainScene/models/mill.glb", WriteMill},
        {"content-src/MainScene/models/mill_sails.glb", WriteMillSails},
        {"content-src/MainScene/models/water_wheel.glb", WriteWaterWheel},
        {"content-src/GardenScene/models/clock_base.glb", WriteClockBase},
        {"content-src/GardenScene/models/gear_big.glb",
         [](const std::filesystem::path& f) { return WriteGear(f, 0.05f, 16, 0.85f); }},
        {"content-src/GardenScene/models/gear_small.glb",
         [](const std::filesystem::path& f) { return WriteGear(f, 0.028f, 9, 0.7f); }},
        {"models/lighthouse_cover.glb", WriteLighthouse},
        {"models/clockwork_cover.glb",
         [](const std::filesystem::path& f) { return WriteGear(f, 0.04f, 12, 0.85f); }},
    };
}

} // namespace folio::demo
