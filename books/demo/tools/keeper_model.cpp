/*
 * Builds a small skinned figure from simple solids, binds its vertices to a skeleton and writes it
 * with one animation. The bone table feeds both sides: JointAt sums its offsets to place the
 * solids, and the same offsets become the node translations, so mesh and skeleton agree at rest.
 * WriteKeeper goes from materials and meshes to bone nodes, skin, parts, root and animation,
 * because the later steps need indices returned by the earlier ones.
 */
#include "keeper_model.h"

#include "gltf_writer.h"
#include "model_parts.h"
#include "model_shapes.h"

#include <cmath>

namespace folio::demo {
namespace {

// The skeleton, in skin order; the figure is built facing +Z, its left hand toward +X.
enum Joint : uint16_t {
    // A parent has to come before its children, since AddBone looks for children only at higher
    // numbers. These values are also the joint numbers stored in the vertices.
    kHips,
    kSpine,
    kChest,
    kNeck,
    kHead,
    kUpperArmL,
    kForeArmL,
    kHandL,
    kUpperArmR,
    kForeArmR,
    kHandR,
    kLegL,
    kLegR,
    // Not a joint; it sizes the bone table and the node list.
    kJointCount
};

// A parent of -1 marks the top bone and ends the walk in JointAt.
struct Bone {
    const char* name;
    int parent;
    Vec3 offset; // from the parent joint
};

constexpr float kShoulder = 0.0175f;

// Rows are found by Joint value, so their order must match the enum.
const Bone kBones[kJointCount] = {
    {"Hips", -1, {0, 0.036f, 0}},
    {"Spine", kHips, {0, 0.009f, 0}},
    {"Chest", kSpine, {0, 0.012f, 0}},
    {"Neck", kChest, {0, 0.011f, 0}},
    {"Head", kNeck, {0, 0.004f, 0}},
    {"UpperArm.L", kChest, {kShoulder, 0.009f, 0}},
    {"ForeArm.L", kUpperArmL, {0, -0.014f, 0}},
    {"Hand.L", kForeArmL, {0, -0.012f, 0}},
    {"UpperArm.R", kChest, {-kShoulder, 0.009f, 0}},
    {"ForeArm.R", kUpperArmR, {0, -0.014f, 0}},
    {"Hand.R", kForeArmR, {0, -0.012f, 0}},
    {"Leg.L", kHips, {0.0055f, -0.002f, 0}},
    {"Leg.R", kHips, {-0.0055f, -0.002f, 0}},
};

Vec3 JointAt(int joint) {
    Vec3 p{0, 0, 0};
    for (int j = joint; j >= 0; j = kBones[j].parent)
        p = {p[0] + kBones[j].offset[0], p[1] + kBones[j].offset[1], p[2] + kBones[j].offset[2]};
    return p;
}

// The joint that moves the body at height y: the hips below the belt, the spine up to the chest,
// then the chest.
Joint TorsoJoint(float y) {
    // A limit belongs to the joint above it: 0.044 gives the spine and 0.055 the chest.
    return y < 0.044f ? kHips : y < 0.055f ? kSpine : kChest;
}

// Works on its own copy of a finished shape. Parts are bound before they are joined, because
// Append carries over bindings but creates none.
MeshData Bound(MeshData m, Joint joint) {
    m.BindTo(joint);
    return m;
}

// A round limb hanging from `top` to `bottom` height at `at`'s x and z.
MeshData Limb(Vec3 at, float top, float bottom, float radius) {
    // The outline starts and ends at radius 0, which closes both ends, and is a tenth wider at the
    // top. Its heights are already final, so only x and z are moved.
    MeshData m = Lathe({{0, bottom}, {radius, bottom}, {radius * 1.1f, top}, {0, top}}, 12);
    return Moved(m, {at[0], 0, at[2]});
}

// The coat's body, its rings moved by the torso's joints.
MeshData Coat() {
    MeshData m = Lathe({{0, 0.026f},
                        {0.0155f, 0.026f},
                        {0.0150f, 0.038f},
                        {0.0140f, 0.050f},
                        {0.0150f, 0.062f},
                        {0.0120f, 0.069f},
                        {0.0045f, 0.071f},
                        {0, 0.071f}},
                       20);
    Stretched(m, 1, 0.72f);
    // Runs once the shape is done, since the height picks the joint. A ring at 0.050 follows the
    // spine and one at 0.062 the chest, so the faces between them bend with the body.
    for (const Vec3& p : m.positions) {
        m.joints.push_back({TorsoJoint(p[1]), 0, 0, 0});
        m.weights.push_back({1, 0, 0, 0});
    }
    return m;
}

// The hand joint only sets where the sleeve ends. The forearm reaches 0.001 above the elbow and so
// overlaps the upper arm: with the elbow at 0.052 and the hand at 0.040, it runs from 0.041 to
// 0.053.
MeshData Arm(Joint upper, Joint fore, Joint hand) {
    Vec3 shoulder = JointAt(upper), elbow = JointAt(fore);
    MeshData m = Bound(Ball(shoulder, 0.0044f, {1, 1, 1}, 6), upper);
    m.Append(Bound(Limb(shoulder, shoulder[1], elbow[1], 0.0038f), upper));
    m.Append(Bound(Limb(elbow, elbow[1] + 0.001f, JointAt(hand)[1] + 0.001f, 0.0034f), fore));
    return m;
}

} // namespace

bool WriteKeeper(const std::filesystem::path& file) {
    GltfWriter g;
    int coat =
        g.AddMaterial({.name = "Coat", .baseColor = {0.1f, 0.16f, 0.36f, 1}, .roughness = 0.85f});
    int skin =
        g.AddMaterial({.name = "Skin", .baseColor = {0.93f, 0.72f, 0.58f, 1}, .roughness = 0.6f});
    int cloth =
        g.AddMaterial({.name = "Trousers", .baseColor = {0.2f, 0.2f, 0.22f, 1}, .roughness = 0.9f});
    int leather =
        g.AddMaterial({.name = "Boots", .baseColor = {0.08f, 0.06f, 0.05f, 1}, .roughness = 0.4f});
    int beard =
        g.AddMaterial({.name = "Beard", .baseColor = {0.86f, 0.86f, 0.84f, 1}, .roughness = 0.95f});
    int cap =
        g.AddMaterial({.name = "Cap", .baseColor = {0.06f, 0.07f, 0.12f, 1}, .roughness = 0.7f});
    int brass = g.AddMaterial(
        {.name = "Brass", .baseColor = {0.95f, 0.7f, 0.3f, 1}, .metallic = 1, .roughness = 0.3f});
    int eyes =
        g.AddMaterial({.name = "Eyes", .baseColor = {0.03f, 0.03f, 0.04f, 1}, .roughness = 0.2f});

    // The head joint is at 0.072, so the ball's centre lies at 0.078; the face, beard, cap and
    // eyes are placed from it.
    const float r = 0.0098f, hy = JointAt(kHead)[1] + 0.006f; // the head ball's radius, centre
    MeshData legs = Bound(Limb(JointAt(kLegL), 0.034f, 0.005f, 0.0042f), kLegL);
    legs.Append(Bound(Limb(JointAt(kLegR), 0.034f, 0.005f, 0.0042f), kLegR));
    // The skeleton has no foot joints, so the boots follow the legs.
    MeshData boots = Bound(Box({0.002f, 0, -0.004f}, {0.0095f, 0.006f, 0.0065f}), kLegL);
    boots.Append(Bound(Box({-0.0095f, 0, -0.004f}, {-0.002f, 0.006f, 0.0065f}), kLegR));
    MeshData arms = Arm(kUpperArmL, kForeArmL, kHandL);
    arms.Append(Arm(kUpperArmR, kForeArmR, kHandR));
    MeshData face = Bound(Ball({0, hy, 0}, r), kHead);
    face.Append(Bound(Ball({0, hy - 0.0008f, r}, 0.0024f, {1, 1, 1}, 5), kHead));
    // The hands share the face's mesh because a mesh has one material, yet they are bound to the
    // hand joints and move with the arms.
    for (Joint hand : {kHandL, kHandR}) {
        Vec3 at = JointAt(hand);
        face.Append(Bound(Ball({at[0], at[1] - 0.001f, at[2]}, 0.0033f, {1, 1.2f, 1}, 6), hand));
    }
    MeshData whiskers = Bound(Ball({0, hy - 0.006f, 0.0048f}, 0.008f, {1.05f, 0.7f, 0.85f}), kHead);
    MeshData capParts = Bound(Lathe({{0, hy + 0.0055f},
                                     {r * 1.04f, hy + 0.0055f},
                                     {r * 1.06f, hy + 0.0095f},
                                     {r * 0.94f, hy + 0.0115f},
                                     {0, hy + 0.012f}},
                                    20),
                              kHead);
    capParts.Append(
        Bound(Box({-0.005f, hy + 0.005f, 0.004f}, {0.005f, hy + 0.006f, 0.0128f}), kHead));
    MeshData buttons;
    // Uses the same rule as the coat, so a button moves with the cloth near it: 0.033 and 0.041 go
    // to the hips, 0.049 to the spine, 0.057 to the chest.
    for (float y : {0.033f, 0.041f, 0.049f, 0.057f})
        buttons.Append(Bound(Ball({0, y, 0.0108f}, 0.0012f, {1, 1, 0.6f}, 4), TorsoJoint(y)));
    // The plate on the cap's front is in this mesh for its brass, but it follows the head.
    buttons.Append(
        Bound(Box({-0.0022f, hy + 0.0068f, r}, {0.0022f, hy + 0.0086f, r + 0.001f}), kHead));
    MeshData eyeBalls;
    for (float x : {-0.0034f, 0.0034f})
        eyeBalls.Append(Bound(Ball({x, hy + 0.0022f, 0.0087f}, 0.0013f, {1, 1, 1}, 4), kHead));

    // Each bone's children are added before it, so that its node can list them.
    std::vector<int> nodeOf(kJointCount, -1);
    // The lambda receives itself as `self` in order to recurse. A bone is added after its whole
    // subtree, so Head becomes node 0 and Hips node 12, and `nodeOf` translates from Joint to
    // node.
    auto AddBone = [&](auto& self, int j) -> int {
        NodeData n{.name = kBones[j].name, .translation = kBones[j].offset};
        for (int c = j + 1; c < kJointCount; ++c)
            if (kBones[c].parent == j)
                n.children.push_back(self(self, c));
        return nodeOf[size_t(j)] = g.AddNode(n);
    };
    int hips = AddBone(AddBone, kHips);
    // `nodeOf` is in Joint order, so the joint numbers in the vertices fit this skin. It is
    // complete only after AddBone has returned.
    int skeleton = g.AddSkin(nodeOf);
    std::vector<int> parts = {hips};
    auto Part = [&](const char* name, const MeshData& mesh, int material) {
        parts.push_back(
            g.AddNode({.name = name, .mesh = g.AddMesh(name, mesh, material), .skin = skeleton}));
    };
    Part("Coat", Coat(), coat);
    Part("Sleeves", arms, coat);
    Part("Trousers", legs, cloth);
    Part("Boots", boots, leather);
    Part("Face", face, skin);
    Part("Beard", whiskers, beard);
    Part("Cap", capParts, cap);
    Part("Buttons", buttons, brass);
    Part("Eyes", eyeBalls, eyes);
    // Turned to face -Z: the page turns a model so that its -Z faces the camera.
    int root = g.AddNode({.name = "Keeper", .rotation = {0, 1, 0, 0}, .children = parts});

    // Wave: the right arm rises out to the side, the forearm waves three times, the arm comes
    // down and rests; the head tilts toward the raised hand, the chest leans a little.
    const std::vector<float> t = {0,    0.45f, 0.7f, 0.95f, 1.2f, 1.45f,
                                  1.7f, 1.95f, 2.2f, 2.7f,  3.4f};
    // The lists below hold eleven angles, one per time in `t`. The arm is up from 0.45 to 2.2 and
    // down again at 2.7; the lists start and end at 0, so a repeat begins without a jump.
    const float up = -2.9f, w = 0.5f;
    AnimationData wave{"Wave", {}};
    wave.channels.push_back(
        Turn(nodeOf[kUpperArmR], {0, 0, 1}, t, {0, up, up, up, up, up, up, up, up, 0, 0}));
    wave.channels.push_back(
        Turn(nodeOf[kForeArmR], {0, 0, 1}, t, {0, -0.3f, w, -w, w, -w, w, -w, 0, 0, 0}));
    wave.channels.push_back(
        Turn(nodeOf[kHandR], {0, 0, 1}, t, {0, 0, 0.3f, -0.3f, 0.3f, -0.3f, 0.3f, -0.3f, 0, 0, 0}));
    wave.channels.push_back(Turn(nodeOf[kHead], {0, 0, 1}, t,
                                 {0, 0.12f, 0.15f, 0.1f, 0.15f, 0.1f, 0.15f, 0.1f, 0.12f, 0, 0}));
    wave.channels.push_back(
        Turn(nodeOf[kChest], {0, 0, 1}, t,
             {0, 0.05f, 0.06f, 0.05f, 0.06f, 0.05f, 0.06f, 0.05f, 0.05f, 0, 0}));
    g.AddAnimation(wave);
    // The bones and parts hang below this node, so it is the scene's single root.
    g.SetRoots({root});
    return g.WriteGlb(file);
}

} // namespace folio::demo
