/*
 * Generates triangle meshes and turns, moves or scales them. The generators append positions,
 * normals and texture coordinates in step, one of each per vertex, and index them as triangles;
 * Box, Hull and the rim of Gear get theirs through Quad. The modifiers, such as Moved and Turned,
 * change the mesh they are given and return a reference to it, so calls can be nested but the
 * argument does not keep its old shape. Rotations are unit quaternions from AxisAngle, applied by
 * Rotated.
 */
#include "model_shapes.h"

#include <algorithm>
#include <cmath>

namespace folio::demo {

Vec3 Normalized(Vec3 v) {
    float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector gives +Y instead of dividing by zero, so a collapsed face still gets a unit
    // normal.
    return l > 0 ? Vec3{v[0] / l, v[1] / l, v[2] / l} : Vec3{0, 1, 0};
}

Vec3 Cross(Vec3 a, Vec3 b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3 Sub(Vec3 a, Vec3 b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

void Quad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 uv0, Vec2 uv1) {
    // The normal comes from a, b and c alone, so d should lie in their plane. Each quad adds four
    // vertices of its own, which keeps the edges between faces hard.
    Vec3 n = Normalized(Cross(Sub(b, a), Sub(c, a)));
    uint32_t base = uint32_t(m.positions.size());
    m.positions.insert(m.positions.end(), {a, b, c, d});
    m.normals.insert(m.normals.end(), {n, n, n, n});
    // Texture v runs downward, so a and b, the lower edge, take uv1's v, while c and d take uv0's.
    m.uvs.insert(m.uvs.end(), {{uv0[0], uv1[1]}, {uv1[0], uv1[1]}, {uv1[0], uv0[1]}, uv0});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

MeshData Box(Vec3 lo, Vec3 hi) {
    MeshData m;
    // Picks a corner by 0 for lo and 1 for hi on each axis. With lo above hi on one axis the faces
    // would turn inside out.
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

MeshData Lathe(const std::vector<Vec2>& profile, int segments) {
    MeshData m;
    // The profile must hold at least one point. Its first and last points set the range for v, not
    // its lowest and highest.
    float y0 = profile.front()[1], y1 = profile.back()[1];
    for (size_t e = 0; e + 1 < profile.size(); ++e) {
        Vec2 a = profile[e], b = profile[e + 1];
        float dr = b[0] - a[0], dy = b[1] - a[1];
        float len = std::sqrt(dr * dr + dy * dy);
        if (len == 0)
            continue;
        // This is the edge's direction turned a quarter, so it points away from the axis where the
        // profile climbs and downward where it runs outward at one height. Listing the points in
        // reverse would flip the surface.
        float nr = dy / len, ny = -dr / len;
        uint32_t base = uint32_t(m.positions.size());
        // The last step repeats the first position with u 1 instead of 0; without it the final
        // strip would run the whole texture backwards.
        for (int s = 0; s <= segments; ++s) {
            float t = 2 * kPi * float(s) / float(segments);
            float c = std::cos(t), sn = std::sin(t);
            for (Vec2 p : {a, b}) {
                m.positions.push_back({p[0] * c, p[1], -p[0] * sn});
                m.normals.push_back(Normalized({nr * c, ny, -nr * sn}));
                // A profile that ends at the height it began, such as the closed rims of the water
                // wheel, gets v 0 throughout, which avoids a division by zero.
                float v = y1 > y0 ? 1 - (p[1] - y0) / (y1 - y0) : 0;
                m.uvs.push_back({float(s) / float(segments), v});
            }
        }
        for (int s = 0; s < segments; ++s) {
            // Each step pushed two vertices, a's and then b's, so i is a at this step, i + 1 is b,
            // and i + 2 and i + 3 are the same pair one step on.
            uint32_t i = base + uint32_t(2 * s);
            m.indices.insert(m.indices.end(), {i, i + 2, i + 3, i, i + 3, i + 1});
        }
    }
    return m;
}

MeshData Gear(float inner, float outer, int teeth, float thickness) {
    std::vector<Vec2> outline; // (y, z)
    for (int t = 0; t < teeth; ++t)
        for (int k = 0; k < 4; ++k) {
            // Four points a quarter pitch apart make a tooth: root, tip, tip, root. With 8 teeth
            // the first has them at 0, 11.25, 22.5 and 33.75 degrees, and the gap runs on to 45.
            float angle = 2 * kPi * (float(t) + float(k) * 0.25f) / float(teeth);
            float r = (k == 1 || k == 2) ? outer : inner;
            outline.push_back({r * std::cos(angle), r * std::sin(angle)});
        }
    MeshData m;
    float hx = thickness / 2;
    size_t n = outline.size();
    for (float side : {hx, -hx}) {
        uint32_t centre = uint32_t(m.positions.size());
        Vec3 normal{side > 0 ? 1.f : -1.f, 0, 0};
        m.positions.push_back({side, 0, 0});
        m.normals.push_back(normal);
        m.uvs.push_back({0.5f, 0.5f});
        for (Vec2 p : outline) {
            m.positions.push_back({side, p[0], p[1]});
            m.normals.push_back(normal);
            m.uvs.push_back({0.5f + p[1] / (2 * outer), 0.5f - p[0] / (2 * outer)});
        }
        for (size_t i = 0; i < n; ++i) {
            uint32_t a = centre + 1 + uint32_t(i), b = centre + 1 + uint32_t((i + 1) % n);
            // Seen from -X the outline runs the other way round, so that side swaps a and b to
            // keep facing outward.
            if (side > 0)
                m.indices.insert(m.indices.end(), {centre, a, b});
            else
                m.indices.insert(m.indices.end(), {centre, b, a});
        }
    }
    for (size_t i = 0; i < n; ++i) {
        Vec2 p = outline[i], q = outline[(i + 1) % n];
        Quad(m, {-hx, p[0], p[1]}, {-hx, q[0], q[1]}, {hx, q[0], q[1]}, {hx, p[0], p[1]});
    }
    return m;
}

MeshData Hull(float length, float beam, float depth) {
    const int stations = 10;
    const std::vector<Vec2> section = {{-1, 1},      {-0.9f, 0.2f}, {-0.4f, 0}, {0.4f, 0},
                                       {0.9f, 0.2f}, {1, 1}}; // (z, y) for a unit beam and depth
    auto Point = [&](int s, size_t k) {
        float u = float(s) / float(stations);
        float x = (u - 0.5f) * length;
        // Full width up to u 0.6, then a quarter ellipse toward the bow: about 0.87 at u 0.8 and 0
        // at u 1. The floor of 0.02 below keeps the last station from collapsing to a line.
        float width = u < 0.6f ? 1 : std::sqrt(std::max(0.f, 1 - (u - 0.6f) * (u - 0.6f) / 0.16f));
        float rise = u > 0.8f ? (u - 0.8f) * 0.5f * depth : 0;
        Vec2 p = section[k];
        // The rise fades out toward the rim: a point with p[1] 1 stays at depth, while the keel
        // climbs to a tenth of depth at the bow.
        float y = p[1] * depth + (1 - p[1]) * rise;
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

Vec4 AxisAngle(Vec3 axis, float angle) {
    // A quarter turn about +Y gives about (0, 0.707, 0, 0.707). An axis that is not of unit length
    // would make Rotated distort the shape.
    float s = std::sin(angle / 2);
    return {axis[0] * s, axis[1] * s, axis[2] * s, std::cos(angle / 2)};
}

MeshData Ball(Vec3 centre, float radius, Vec3 stretch, int rings) {
    MeshData m;
    int segments = rings * 2;
    for (int r = 0; r <= rings; ++r) {
        float polar = kPi * float(r) / float(rings);
        for (int s = 0; s <= segments; ++s) {
            float around = 2 * kPi * float(s) / float(segments);
            Vec3 d{std::sin(polar) * std::cos(around), std::cos(polar),
                   -std::sin(polar) * std::sin(around)};
            m.positions.push_back({centre[0] + d[0] * radius * stretch[0],
                                   centre[1] + d[1] * radius * stretch[1],
                                   centre[2] + d[2] * radius * stretch[2]});
            // Normals divide by the stretch where positions multiply by it, so that they stay at
            // right angles to the flattened surface; no part of stretch may be 0.
            m.normals.push_back(
                Normalized({d[0] / stretch[0], d[1] / stretch[1], d[2] / stretch[2]}));
            m.uvs.push_back({float(s) / float(segments), float(r) / float(rings)});
        }
    }
    uint32_t row = uint32_t(segments + 1);
    for (uint32_t r = 0; r < uint32_t(rings); ++r)
        for (uint32_t s = 0; s < uint32_t(segments); ++s) {
            uint32_t i = r * row + s;
            m.indices.insert(m.indices.end(), {i, i + row, i + row + 1, i, i + row + 1, i + 1});
        }
    return m;
}

MeshData Grid(Vec2 lo, Vec2 hi, int columns, int rows) {
    MeshData m;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) {
            float u = float(c) / float(columns), v = float(r) / float(rows);
            // Rows start at hi's y and go down, so v 0 lies along the top edge.
            m.positions.push_back({lo[0] + (hi[0] - lo[0]) * u, hi[1] - (hi[1] - lo[1]) * v, 0});
            m.normals.push_back({0, 0, 1});
            m.uvs.push_back({u, v});
        }
    uint32_t row = uint32_t(columns + 1);
    for (uint32_t r = 0; r < uint32_t(rows); ++r)
        for (uint32_t c = 0; c < uint32_t(columns); ++c) {
            uint32_t i = r * row + c;
            m.indices.insert(m.indices.end(), {i, i + row, i + row + 1, i, i + row + 1, i + 1});
        }
    return m;
}

MeshData& Moved(MeshData& m, Vec3 offset) {
    for (Vec3& p : m.positions)
        p = {p[0] + offset[0], p[1] + offset[1], p[2] + offset[2]};
    return m;
}

MeshData& UvScaled(MeshData& m, Vec2 uvScale) {
    for (Vec2& uv : m.uvs)
        uv = {uv[0] * uvScale[0], uv[1] * uvScale[1]};
    return m;
}

Vec3 Rotated(Vec4 q, Vec3 v) {
    Vec3 u{q[0], q[1], q[2]};
    // Works out v + 2(w(u x v) + u x (u x v)), the quaternion product without building a matrix. A
    // quarter turn about +Y takes (1, 0, 0) to (0, 0, -1).
    Vec3 c = Cross(u, v), cc = Cross(u, c);
    return {v[0] + 2 * (q[3] * c[0] + cc[0]), v[1] + 2 * (q[3] * c[1] + cc[1]),
            v[2] + 2 * (q[3] * c[2] + cc[2])};
}

MeshData& Turned(MeshData& m, Vec4 rotation) {
    // The turn is about the origin, so a part meant to spin about its own end must be turned
    // before it is moved away.
    for (Vec3& p : m.positions)
        p = Rotated(rotation, p);
    for (Vec3& n : m.normals)
        n = Rotated(rotation, n);
    return m;
}

MeshData& Stretched(MeshData& m, float sx, float sz) {
    for (Vec3& p : m.positions)
        p = {p[0] * sx, p[1], p[2] * sz};
    // Divides by the scale for the same reason as in Ball, so neither sx nor sz may be 0.
    for (Vec3& n : m.normals)
        n = Normalized({n[0] / sx, n[1], n[2] / sz});
    return m;
}

} // namespace folio::demo
