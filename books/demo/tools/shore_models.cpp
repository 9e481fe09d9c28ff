/*
 * Builds the crab and the gull, each with one looping animation clip, and writes each to its own
 * file. Still parts are merged into one mesh per material, while claws and wings get nodes of
 * their own, modelled around the joint and put in place by the node's translation. The node
 * indices are kept as they are added, because the animation channels built afterwards refer to
 * them. Each channel needs as many angles as there are key times.
 */
#include "gltf_writer.h"
#include "model_parts.h"
#include "model_shapes.h"
#include "page_models.h"

#include <cmath>

namespace folio::demo {
namespace {

// A thin bar from `a` to `b` of square section `width` (a leg, a stalk).
MeshData Bar(Vec3 a, Vec3 b, float width) {
    Vec3 d = Sub(b, a);
    float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Built standing on the origin along +Y, so that the turn below pivots on the end that will
    // sit at a.
    MeshData m = Box({-width / 2, 0, -width / 2}, {width / 2, length, width / 2});
    Vec3 dir = Normalized(d), up{0, 1, 0};
    Vec3 axis = Cross(up, dir);
    float s = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // The cross product's length is the sine of the angle and dir[1] its cosine, so atan2 also
    // handles angles beyond 90 degrees. A bar straight up has no axis to turn about and is already
    // in place.
    if (s > 1e-6f)
        Turned(m, AxisAngle(Normalized(axis), std::atan2(s, dir[1])));
    // Moved returns a reference to the local m; returning by value copies the mesh before m goes
    // away.
    return Moved(m, a);
}

} // namespace

bool WriteCrab(const std::filesystem::path& file) {
    GltfWriter g;
    int shell = g.AddMaterial(Plain("Shell", {0.86f, 0.26f, 0.14f, 1}, 0.35f));
    int leg = g.AddMaterial(Plain("Legs", {0.95f, 0.42f, 0.24f, 1}, 0.5f));
    int eye = g.AddMaterial(Plain("Eyes", {0.02f, 0.02f, 0.02f, 1}, 0.15f));
    MeshData body = Ball({0, 0.008f, 0}, 0.014f, {1, 0.55f, 0.75f}, 10);
    MeshData legs;
    for (float side : {-1.f, 1.f})
        for (float z : {-0.004f, 0.001f, 0.006f}) {
            // The hip lies just inside the shell, which hides the joint. Scaling z by 1.6 and then
            // 2.2 splays the legs: the rear one goes from 0.006 at the hip to 0.0132 at the foot,
            // which rests at y 0.
            Vec3 hip{side * 0.011f, 0.007f, z}, knee{side * 0.019f, 0.009f, z * 1.6f};
            legs.Append(Bar(hip, knee, 0.0018f));
            legs.Append(Bar(knee, {side * 0.024f, 0, z * 2.2f}, 0.0016f));
        }
    MeshData eyes;
    for (float x : {-0.004f, 0.004f}) {
        // Eye stalks go into the leg mesh to share its material; only the eyeballs need the black
        // one.
        legs.Append(Bar({x, 0.011f, -0.006f}, {x * 1.2f, 0.017f, -0.008f}, 0.0012f));
        eyes.Append(Ball({x * 1.2f, 0.0175f, -0.008f}, 0.0018f, {1, 1, 1}, 5));
    }
    std::vector<int> parts = {g.AddNode({.name = "Shell", .mesh = g.AddMesh("Shell", body, shell)}),
                              g.AddNode({.name = "Legs", .mesh = g.AddMesh("Legs", legs, leg)}),
                              g.AddNode({.name = "Eyes", .mesh = g.AddMesh("Eyes", eyes, eye)})};
    // Each claw hangs from its shoulder: an arm toward -Z and a round pincer.
    std::vector<int> claws;
    for (float side : {-1.f, 1.f}) {
        // Starts at the claw's own origin, which is the shoulder, so the Snap rotation swings it
        // there and not about the crab's middle.
        MeshData arm = Bar({0, 0, 0}, {side * 0.004f, 0.001f, -0.008f}, 0.0028f);
        MeshData pincer = Ball({side * 0.0055f, 0.0015f, -0.0125f}, 0.0048f, {0.8f, 0.6f, 1}, 6);
        pincer.Append(arm);
        int node = g.AddNode({.name = side < 0 ? "ClawR" : "ClawL",
                              .translation = {side * 0.011f, 0.007f, -0.007f},
                              .mesh = g.AddMesh(side < 0 ? "ClawR" : "ClawL", pincer, shell)});
        claws.push_back(node);
        parts.push_back(node);
    }
    g.SetRoots({g.AddNode({.name = "Crab", .children = parts})});
    std::vector<float> t = Times(8, 1.6f);
    // Nine values to match the nine key times, 0.2 s apart: the claws open at 0.2 and 0.6 s, then
    // rest from 0.8 to 1.6 s.
    std::vector<float> snap = {0, 0.35f, 0, 0.35f, 0, 0, 0, 0, 0};
    AnimationData anim{"Snap", {}};
    for (size_t c = 0; c < claws.size(); ++c) {
        std::vector<float> angles;
        // The first claw is the one at -X. A positive turn about +Y carries its -Z reach toward
        // -X, so the opposite sign on the other opens both outward.
        for (float a : snap)
            angles.push_back(c == 0 ? a : -a);
        anim.channels.push_back(Turn(claws[c], {0, 1, 0}, t, angles));
    }
    g.AddAnimation(anim);
    return g.WriteGlb(file);
}

bool WriteGull(const std::filesystem::path& file) {
    GltfWriter g;
    int white = g.AddMaterial(Plain("Feathers", {0.96f, 0.96f, 0.95f, 1}, 0.75f));
    int grey = g.AddMaterial(Plain("Wings", {0.72f, 0.75f, 0.8f, 1}, 0.7f, true));
    int black = g.AddMaterial(Plain("Tips", {0.06f, 0.06f, 0.07f, 1}, 0.5f, true));
    int beak = g.AddMaterial(Plain("Beak", {0.98f, 0.75f, 0.15f, 1}, 0.4f));
    MeshData body = Ball({0, 0, 0.002f}, 0.009f, {0.8f, 0.75f, 1.9f}, 10);
    body.Append(Ball({0, 0.004f, -0.014f}, 0.0055f, {1, 1, 1}, 8));
    body.Append(Box({-0.004f, -0.0008f, 0.016f}, {0.004f, 0.0008f, 0.024f}));
    MeshData bill = Bar({0, 0.0035f, -0.018f}, {0, 0.0025f, -0.025f}, 0.0022f);
    std::vector<int> parts = {g.AddNode({.name = "Body", .mesh = g.AddMesh("Body", body, white)}),
                              g.AddNode({.name = "Beak", .mesh = g.AddMesh("Beak", bill, beak)})};
    std::vector<int> wings;
    for (float side : {-1.f, 1.f}) {
        // A swept wing from the shoulder out along X, its tip dark.
        MeshData wing, tip;
        auto Panel = [&](MeshData& m, float x0, float x1, float back0, float back1) {
            // p0 and p1 are the leading edge, p2 and p3 the trailing one. Mirroring by side
            // reverses the winding, hence the two corner orders below.
            Vec3 p0{side * x0, 0, -0.005f}, p1{side * x1, 0, -0.004f + back1 * 0.3f};
            Vec3 p2{side * x1, 0, back1}, p3{side * x0, 0, back0};
            if (side > 0) // facing up on both sides
                Quad(m, p0, p3, p2, p1);
            else
                Quad(m, p0, p1, p2, p3);
        };
        // The tip starts at the x and trailing edge where the wing ends, 0.026 and 0.005, so the
        // two join there.
        Panel(wing, 0.003f, 0.026f, 0.007f, 0.005f);
        Panel(tip, 0.026f, 0.04f, 0.005f, 0.001f);
        // The tip is a child of the wing with no offset, so one channel on the wing moves both.
        int w = g.AddNode(
            {.name = side < 0 ? "WingR" : "WingL",
             .translation = {side * 0.005f, 0.003f, 0},
             .mesh = g.AddMesh("Wing", wing, grey),
             .children = {g.AddNode({.name = "Tip", .mesh = g.AddMesh("Tip", tip, black)})}});
        wings.push_back(w);
        parts.push_back(w);
    }
    g.SetRoots({g.AddNode({.name = "Gull", .children = parts})});
    std::vector<float> t = Times(4, 0.9f);
    AnimationData flap{"Flap", {}};
    for (size_t k = 0; k < wings.size(); ++k) {
        std::vector<float> angles;
        // Even keys raise the wings by 0.35 and odd ones lower them by 0.3. Five keys begin and
        // end raised, so the clip repeats without a jump; the sign for the first wing, at -X,
        // mirrors the turn so both rise together.
        for (size_t i = 0; i < t.size(); ++i)
            angles.push_back((i % 2 ? -0.3f : 0.35f) * (k == 0 ? -1.f : 1.f));
        flap.channels.push_back(Turn(wings[k], {0, 0, 1}, t, angles));
    }
    g.AddAnimation(flap);
    return g.WriteGlb(file);
}

} // namespace folio::demo
