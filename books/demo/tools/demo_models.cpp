/*
 * Builds small meshes in code and packs them, with materials, node trees and looping animations,
 * into binary glTF files. Shape functions such as Lathe and Box return a MeshData whose faces
 * carry their own vertices and normals, and Append joins several into one mesh. The writers pass
 * these to a GltfWriter in dependency order, because each Add call returns an index that a later
 * one takes: materials, then meshes, then nodes, then animations, with the roots set before the
 * file is written. Models() merely pairs paths with writers, so no geometry exists until a caller
 * runs an entry's write function.
 */
#include "demo_models.h"

#include "gltf_writer.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace folio::demo {
namespace {

constexpr float kPi = 3.14159265f;

// A vector of zero length, such as the normal of a collapsed face, becomes +Y instead of being
// divided by zero.
Vec3 Normalized(Vec3 v) {
    float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return l > 0 ? Vec3{v[0] / l, v[1] / l, v[2] / l} : Vec3{0, 1, 0};
}

Vec3 Cross(Vec3 a, Vec3 b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3 Sub(Vec3 a, Vec3 b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// A flat-shaded quad a b c d (counter-clockwise seen from outside).
void Quad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 uv0 = {0, 0}, Vec2 uv1 = {1, 1}) {
    // The normal comes from a, b and c alone, so d is expected to lie in their plane. Going round
    // the other way would flip both the normal and the winding.
    Vec3 n = Normalized(Cross(Sub(b, a), Sub(c, a)));
    // Taken before the corners are appended, so the indices below point at this quad's own four
    // vertices. Sharing none with its neighbours is what keeps the shading flat.
    uint32_t base = uint32_t(m.positions.size());
    m.positions.insert(m.positions.end(), {a, b, c, d});
    m.normals.insert(m.normals.end(), {n, n, n, n});
    // Corner a gets the left end of the larger v and d gets uv0 itself, so v runs down the quad
    // from edge d-c to edge a-b.
    m.uvs.insert(m.uvs.end(), {{uv0[0], uv1[1]}, {uv1[0], uv1[1]}, {uv1[0], uv0[1]}, uv0});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Six quads make 24 vertices and 36 indices. lo must hold the smaller coordinate on each axis;
// swapping one axis would turn the faces inwards.
MeshData Box(Vec3 lo, Vec3 hi) {
    MeshData m;
    // Picks a corner by flags: P(1, 0, 1) is the high x, the low y and the high z.
    auto P = [&](int x, int y, int z) {
        return Vec3{x ? hi[0] : lo[0], y ? hi[1] : lo[1], z ? hi[2] : lo[2]};
    };
    Quad(m, P(0, 0, 1), P(1, 0, 1), P(1, 1, 1), P(0, 1, 1)); // +Z
    Quad(m, P(1, 0, 0), P(0, 0, 0), P(0, 1, 0), P(1, 1, 0)); // -Z
    Quad(m, P(1, 0, 1), P(1, 0, 0), P(1, 1, 0), P(1, 1, 1)); // +X
    Quad(m, P(0, 0, 0), P(0, 0, 1), P(0, 1, 1), P(0, 1, 0)); // -X
    Quad(m, P(0, 1, 1), P(1, 1, 1), P(1, 1, 0), P(0, 1, 0)); // +Y
    Quad(m, P(0, 0, 0), P(1, 0, 0), P(1, 0, 1), P(0, 0, 1)); // -Y
    return m;
}

// Turns a profile of (radius, height) points about +Y; each profile edge is shaded on its own.
MeshData Lathe(const std::vector<Vec2>& profile, int segments) {
    // The profile needs at least one point, and should run from the bottom of the axis outwards,
    // up and back in, because that direction makes the normals below point out of the solid.
    MeshData m;
    float y0 = profile.front()[1], y1 = profile.back()[1];
    for (size_t e = 0; e + 1 < profile.size(); ++e) {
        Vec2 a = profile[e], b = profile[e + 1];
        float dr = b[0] - a[0], dy = b[1] - a[1];
        float len = std::sqrt(dr * dr + dy * dy);
        // Two equal neighbouring points have no direction, and the normal would divide by zero.
        if (len == 0)
            continue;
        // The edge direction turned by a right angle. For the tower's wall from (0.035, 0) to
        // (0.024, 0.15) this gives about (0.997, 0.073), outwards and slightly up; a floor edge
        // running outwards gives (0, -1), straight down.
        float nr = dy / len, ny = -dr / len;
        uint32_t base = uint32_t(m.positions.size());
        // The last column repeats the first position with u = 1 instead of 0, so the texture
        // closes at the seam rather than running backwards across one segment. With 24 segments an
        // edge has 25 columns, or 50 vertices.
        for (int s = 0; s <= segments; ++s) {
            float t = 2 * kPi * float(s) / float(segments);
            float c = std::cos(t), sn = std::sin(t);
            for (Vec2 p : {a, b}) {
                // The minus on z makes the columns advance from +X towards -Z, which matches the
                // index order below to outward-facing triangles.
                m.positions.push_back({p[0] * c, p[1], -p[0] * sn});
                m.normals.push_back(Normalized({nr * c, ny, -nr * sn}));
                // v is 0 at the height of the last profile point and 1 at that of the first; a
                // profile without a rise between them gets 0 throughout.
                float v = y1 > y0 ? 1 - (p[1] - y0) / (y1 - y0) : 0;
                m.uvs.push_back({float(s) / float(segments), v});
            }
        }
        // Vertices lie in pairs, a then b, so i and i + 2 are neighbours along the ring. Where a
        // profile point sits on the axis, one of the two triangles has no area.
        for (int s = 0; s < segments; ++s) {
            uint32_t i = base + uint32_t(2 * s);
            m.indices.insert(m.indices.end(), {i, i + 2, i + 3, i, i + 3, i + 1});
        }
    }
    return m;
}

// A gear standing upright, turning about +X: `teeth` teeth between radii `inner` and `outer`.
MeshData Gear(float inner, float outer, int teeth, float thickness) {
    std::vector<Vec2> outline; // (y, z)
    for (int t = 0; t < teeth; ++t)
        for (int k = 0; k < 4; ++k) {
            // A tooth takes four quarter steps: inner, outer, outer, inner. Sixteen teeth give 64
            // outline points, 5.625 degrees apart.
            float angle = 2 * kPi * (float(t) + float(k) * 0.25f) / float(teeth);
            float r = (k == 1 || k == 2) ? outer : inner;
            outline.push_back({r * std::cos(angle), r * std::sin(angle)});
        }
    MeshData m;
    float hx = thickness / 2;
    size_t n = outline.size();
    // Each face is a fan around its own centre vertex. The -X face swaps the last two indices,
    // since the same outline seen from behind runs the other way.
    for (float side : {hx, -hx}) {
        uint32_t centre = uint32_t(m.positions.size());
        Vec3 normal{side > 0 ? 1.f : -1.f, 0, 0};
        m.positions.push_back({side, 0, 0});
        m.normals.push_back(normal);
        m.uvs.push_back({0.5f, 0.5f});
        for (Vec2 p : outline) {
            m.positions.push_back({side, p[0], p[1]});
            m.normals.push_back(normal);
            // Maps the outer radius to the edge of the texture, with up on the gear being a
            // smaller v.
            m.uvs.push_back({0.5f + p[1] / (2 * outer), 0.5f - p[0] / (2 * outer)});
        }
        for (size_t i = 0; i < n; ++i) {
            uint32_t a = centre + 1 + uint32_t(i), b = centre + 1 + uint32_t((i + 1) % n);
            if (side > 0)
                m.indices.insert(m.indices.end(), {centre, a, b});
            else
                m.indices.insert(m.indices.end(), {centre, b, a});
        }
    }
    // The rim gets vertices of its own, with normals facing outwards, so the edge between the rim
    // and the flat faces stays sharp. The modulo joins the last point to the first.
    for (size_t i = 0; i < n; ++i) {
        Vec2 p = outline[i], q = outline[(i + 1) % n];
        Quad(m, {-hx, p[0], p[1]}, {-hx, q[0], q[1]}, {hx, q[0], q[1]}, {hx, p[0], p[1]});
    }
    return m;
}

// A hull lofted along +X: U-shaped sections that narrow to a point at the bow.
MeshData Hull(float length, float beam, float depth) {
    const int stations = 10;
    const std::vector<Vec2> section = {{-1, 1},      {-0.9f, 0.2f}, {-0.4f, 0}, {0.4f, 0},
                                       {0.9f, 0.2f}, {1, 1}}; // (z, y) for a unit beam and depth
    // Station 0 is the stern and station 10 the bow; k walks the section from one gunwale under
    // the keel to the other.
    auto Point = [&](int s, size_t k) {
        float u = float(s) / float(stations);
        float x = (u - 0.5f) * length;
        // Full beam up to u = 0.6, then a quarter ellipse: at u = 0.8 the factor is sqrt(1 - 0.04
        // / 0.16), about 0.87. The inner max keeps rounding at the bow from putting a negative
        // number under the root.
        float width = u < 0.6f ? 1 : std::sqrt(std::max(0.f, 1 - (u - 0.6f) * (u - 0.6f) / 0.16f));
        float rise = u > 0.8f ? (u - 0.8f) * 0.5f * depth : 0;
        Vec2 p = section[k];
        // The lift fades with height in the section: the keel rises by the full amount, a tenth of
        // the depth at the bow, while the gunwale stays level.
        float y = p[1] * depth + (1 - p[1]) * rise;
        // The floor of 0.02 leaves the bow a sliver of width instead of folding its two sides onto
        // one line.
        return Vec3{x, y, p[0] * beam / 2 * std::max(width, 0.02f)};
    };
    MeshData m;
    for (int s = 0; s < stations; ++s)
        for (size_t k = 0; k + 1 < section.size(); ++k) {
            Vec2 uv0{float(s) / stations, float(k) / float(section.size() - 1)};
            Vec2 uv1{float(s + 1) / stations, float(k + 1) / float(section.size() - 1)};
            Quad(m, Point(s, k), Point(s, k + 1), Point(s + 1, k + 1), Point(s + 1, k), uv0, uv1);
        }
    // The stern's flat transom.
    for (size_t k = 1; k + 2 < section.size(); ++k)
        Quad(m, Point(0, 0), Point(0, section.size() - 1), Point(0, k + 1), Point(0, k));
    return m;
}

std::vector<uint8_t> Png(const cv::Mat& image) {
    std::vector<uint8_t> png;
    cv::imencode(".png", image, png, {cv::IMWRITE_PNG_COMPRESSION, 9});
    return png;
}

// Red and white bands with mortar lines: the tower's paint.
std::vector<uint8_t> TowerTexture() {
    cv::Mat image(128, 64, CV_8UC3);
    for (int y = 0; y < image.rows; ++y) {
        bool red = (y / 32) % 2 == 0;
        // OpenCV keeps channels as blue, green, red, so (40, 40, 200) is the red band.
        cv::Vec3b colour = red ? cv::Vec3b(40, 40, 200) : cv::Vec3b(235, 240, 240);
        for (int x = 0; x < image.cols; ++x) {
            // Joints across fall every 8 rows. Upright ones are 16 columns apart and move 4 to the
            // left with each course, so rows 8 to 15 have them at x = 12, 28, 44 and 60.
            bool mortar = y % 8 == 0 || (x + (y / 8) * 4) % 16 == 0;
            image.at<cv::Vec3b>(y, x) = mortar ? colour * 0.8 : colour;
        }
    }
    return Png(image);
}

std::vector<uint8_t> PlankTexture() {
    cv::Mat image(64, 64, CV_8UC3, cv::Scalar(40, 85, 140));
    for (int y = 0; y < 64; y += 8) {
        cv::line(image, {0, y}, {63, y}, cv::Scalar(25, 55, 90), 1);
        // The butt joint moves along from plank to plank: x = 40 for the one at row 8 and 80 % 64
        // = 16 for the one at row 16.
        cv::line(image, {(y * 5) % 64, y}, {(y * 5) % 64, y + 7}, cv::Scalar(25, 55, 90), 1);
    }
    return Png(image);
}

// Both ends are included, so count intervals give count + 1 keys: Times(8, 4) is 0, 0.5 and so on
// up to 4. A count of zero would divide by zero.
std::vector<float> Times(int count, float seconds) {
    std::vector<float> times;
    for (int i = 0; i <= count; ++i)
        times.push_back(seconds * float(i) / float(count));
    return times;
}

// Quaternion keys of a full turn about +Y.
std::vector<float> TurnKeys(const std::vector<float>& times, float seconds) {
    std::vector<float> values;
    for (float t : times) {
        // A quaternion holds the sine and cosine of half the angle, hence pi and not two pi. The
        // last key comes out as (0, 0, 0, -1), the same orientation as the first, so the turn
        // repeats without a jump.
        float half = kPi * t / seconds;
        values.insert(values.end(), {0, std::sin(half), 0, std::cos(half)});
    }
    return values;
}

bool WriteLighthouse(const std::filesystem::path& file) {
    GltfWriter g;
    int paint = g.AddMaterial({"Paint", {1, 1, 1, 1}, TowerTexture()});
    int stone = g.AddMaterial({"Stone", {0.55f, 0.55f, 0.6f, 1}, {}});
    int roof = g.AddMaterial({"Roof", {0.15f, 0.2f, 0.25f, 1}, {}});
    int glass = g.AddMaterial({"Lamp", {1, 0.85f, 0.35f, 1}, {}});
    int tower =
        g.AddMesh("Tower", Lathe({{0, 0}, {0.035f, 0}, {0.024f, 0.15f}, {0, 0.15f}}, 24), paint);
    MeshData galleryMesh = Lathe({{0, 0.15f}, {0.034f, 0.15f}, {0.034f, 0.158f}, {0, 0.158f}}, 24);
    int gallery = g.AddMesh("Gallery", galleryMesh, stone);
    int cap = g.AddMesh(
        "Roof", Lathe({{0, 0.19f}, {0.028f, 0.19f}, {0.012f, 0.205f}, {0, 0.215f}}, 24), roof);
    MeshData lamp = Lathe({{0, 0.158f}, {0.018f, 0.158f}, {0.018f, 0.19f}, {0, 0.19f}}, 16);
    MeshData beams = Box({-0.06f, 0.17f, -0.004f}, {0.06f, 0.178f, 0.004f});
    // The beams are merged into the lamp's mesh, so turning the one lamp node carries both.
    lamp.Append(beams);
    int lampMesh = g.AddMesh("Lamp", lamp, glass);
    int lampNode = g.AddNode({"Lamp", {0, 0, 0}, {0, 0, 0, 1}, lampMesh, {}});
    int body = g.AddNode({"Tower", {0, 0, 0}, {0, 0, 0, 1}, tower, {}});
    int rail = g.AddNode({"Gallery", {0, 0, 0}, {0, 0, 0, 1}, gallery, {}});
    int top = g.AddNode({"Roof", {0, 0, 0}, {0, 0, 0, 1}, cap, {}});
    // Added after its children because it lists their indices; -1 stands where a mesh index would
    // go, as the root has no shape of its own.
    int root = g.AddNode({"Lighthouse", {0, 0, 0}, {0, 0, 0, 1}, -1, {body, rail, lampNode, top}});
    // Eight steps put neighbouring rotation keys 45 degrees apart, well below the half turn at
    // which the direction between two keys becomes ambiguous.
    std::vector<float> times = Times(8, 4);
    g.AddAnimation({"LampTurn", {{lampNode, "rotation", times, TurnKeys(times, 4)}}});
    g.SetRoots({root});
    return g.WriteGlb(file);
}

bool WriteShip(const std::filesystem::path& file) {
    GltfWriter g;
    int wood = g.AddMaterial({"Planks", {1, 1, 1, 1}, PlankTexture()});
    int canvas = g.AddMaterial({"Sail", {0.96f, 0.94f, 0.86f, 1}, {}});
    int flag = g.AddMaterial({"Flag", {0.85f, 0.15f, 0.12f, 1}, {}});
    int hull = g.AddMesh("Hull", Hull(0.16f, 0.05f, 0.03f), wood);
    MeshData rig = Box({-0.002f, 0.02f, -0.002f}, {0.002f, 0.14f, 0.002f});
    // A crossbar for the sail, joined to the mast so that both share one mesh and one material.
    rig.Append(Box({-0.003f, 0.1f, -0.03f}, {0.003f, 0.104f, 0.03f}));
    int mast = g.AddMesh("Mast", rig, wood);
    int sail = g.AddMesh("Sail", Box({-0.001f, 0.045f, -0.028f}, {0.001f, 0.1f, 0.028f}), canvas);
    int pennant = g.AddMesh("Flag", Box({0, 0.125f, -0.001f}, {0.025f, 0.138f, 0.001f}), flag);
    std::vector<int> parts = {g.AddNode({"Hull", {0, 0, 0}, {0, 0, 0, 1}, hull, {}}),
                              g.AddNode({"Mast", {0, 0, 0}, {0, 0, 0, 1}, mast, {}}),
                              g.AddNode({"Sail", {0, 0, 0}, {0, 0, 0, 1}, sail, {}}),
                              g.AddNode({"Flag", {0, 0, 0}, {0, 0, 0, 1}, pennant, {}})};
    int root = g.AddNode({"Ship", {0, 0, 0}, {0, 0, 0, 1}, -1, parts});
    std::vector<float> times = Times(12, 3);
    std::vector<float> bob, roll;
    for (float t : times) {
        // One full wave in the three seconds of the clip, so the last key matches the first.
        float phase = 2 * kPi * t / 3;
        bob.insert(bob.end(), {0, 0.006f * std::sin(phase), 0});
        // A half angle again: the ship rolls up to 0.12 radians either way about its length. The
        // added 1 shifts the roll against the bob, so the two do not peak together.
        float half = 0.06f * std::sin(phase + 1);
        roll.insert(roll.end(), {std::sin(half), 0, 0, std::cos(half)});
    }
    // Both tracks move the root, which carries hull, mast, sail and flag along as one.
    g.AddAnimation({"Sail", {{root, "translation", times, bob}, {root, "rotation", times, roll}}});
    g.SetRoots({root});
    return g.WriteGlb(file);
}

// The tooth roots lie at 82 percent of radius, and red sets the first colour channel, which tells
// otherwise similar gears apart.
bool WriteGear(const std::filesystem::path& file, float radius, int teeth, float red) {
    GltfWriter g;
    int brass = g.AddMaterial({"Brass", {red, 0.6f, 0.22f, 1}, {}});
    MeshData gear = Gear(radius * 0.82f, radius, teeth, 0.012f);
    // The axle is 0.02 long and the disc 0.012 thick, so it sticks out by 0.004 on both sides.
    gear.Append(Box({-0.01f, -0.006f, -0.006f}, {0.01f, 0.006f, 0.006f}));
    int mesh = g.AddMesh("Gear", gear, brass);
    g.SetRoots({g.AddNode({"Gear", {0, 0, 0}, {0, 0, 0, 1}, mesh, {}})});
    return g.WriteGlb(file);
}

bool WriteClockBase(const std::filesystem::path& file) {
    GltfWriter g;
    int wood = g.AddMaterial({"Case", {1, 1, 1, 1}, PlankTexture()});
    MeshData base = Box({-0.05f, 0, -0.06f}, {0.12f, 0.012f, 0.06f});
    // Both posts start at 0.012, the top of the base plate, and rise to different heights.
    base.Append(Box({-0.012f, 0.012f, -0.008f}, {-0.004f, 0.06f, 0.008f}));
    base.Append(Box({0.058f, 0.012f, -0.008f}, {0.066f, 0.09f, 0.008f}));
    int mesh = g.AddMesh("Base", base, wood);
    g.SetRoots({g.AddNode({"Base", {0, 0, 0}, {0, 0, 0, 1}, mesh, {}})});
    return g.WriteGlb(file);
}

} // namespace

// Gears go through small lambdas because WriteGear takes more than a path. The garden's pair have
// 0.05 / 16 and 0.028 / 9 of radius per tooth, both about 0.0031, so their teeth are of nearly one
// size; change radius and count together to keep that.
std::vector<Model> Models() {
    return {
        {"content-src/MainScene/models/lighthouse.glb", WriteLighthouse},
        {"content-src/MainScene/models/ship.glb", WriteShip},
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
