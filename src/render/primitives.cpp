/*
 * Generates the built-in shapes as vertex and index lists and wraps the chosen one in a model of
 * one part on one root node. Shapes append vertices through AddVertex, which grows the geometry's
 * bounds along with them, and join them by index. Vertices are repeated where a normal or texture
 * coordinate jumps, as at cube edges, the sphere's seam and the cylinder's rims. The model's own
 * bounds come last, as they need the finished node and geometry.
 */
#include "render/primitives.h"

#include <cmath>

namespace folio::render {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr int kSegments = 32;
constexpr int kRings = 16;

void AddVertex(Geometry& g, Vector3 p, Vector3 n, float u, float v) {
    g.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, u, v});
    g.bounds.Add(p);
}

// Cuts the quad along a-c, so the corners must run round its edge; a crossing order would make the
// triangles overlap.
void AddQuadIndices(Geometry& g, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    g.indices.insert(g.indices.end(), {a, b, c, a, c, d});
}

// A face of four corners in order around it.
void AddFace(Geometry& g, Vector3 normal, Vector3 c0, Vector3 c1, Vector3 c2, Vector3 c3) {
    // Taken before the corners are added, so that it is the index of the first.
    uint32_t base = uint32_t(g.vertices.size());
    // The corners start at the image's bottom left and go by bottom right and top right to top
    // left, as v runs down.
    AddVertex(g, c0, normal, 0, 1);
    AddVertex(g, c1, normal, 1, 1);
    AddVertex(g, c2, normal, 1, 0);
    AddVertex(g, c3, normal, 0, 0);
    AddQuadIndices(g, base, base + 1, base + 2, base + 3);
}

Geometry Quad() {
    Geometry g;
    // u along +X, v down the image: its top edge is at +Z.
    AddFace(g, {0, 1, 0}, {-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f});
    return g;
}

Geometry Cube() {
    Geometry g;
    const float h = 0.5f;
    AddFace(g, {0, 0, -1}, {-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h});
    AddFace(g, {0, 0, 1}, {h, -h, h}, {-h, -h, h}, {-h, h, h}, {h, h, h});
    AddFace(g, {1, 0, 0}, {h, -h, -h}, {h, -h, h}, {h, h, h}, {h, h, -h});
    AddFace(g, {-1, 0, 0}, {-h, -h, h}, {-h, -h, -h}, {-h, h, -h}, {-h, h, h});
    AddFace(g, {0, 1, 0}, {-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h});
    AddFace(g, {0, -1, 0}, {-h, -h, h}, {h, -h, h}, {h, -h, -h}, {-h, -h, -h});
    return g;
}

Geometry Sphere() {
    Geometry g;
    for (int r = 0; r <= kRings; ++r) {
        float v = float(r) / kRings;
        float phi = v * kPi; // from the top
        // One column more than there are segments: the last lies on the first but has u = 1
        // instead of 0, so the image does not run backwards across the seam.
        for (int s = 0; s <= kSegments; ++s) {
            float u = float(s) / kSegments;
            float theta = u * 2 * kPi;
            Vector3 n{std::sin(phi) * std::sin(theta), std::cos(phi),
                      std::sin(phi) * std::cos(theta)};
            AddVertex(g, n * 0.5f, n, u, v);
        }
    }
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s) {
            // Rings are 33 vertices apart: r = 1, s = 2 gives a = 35 and b = 68, the vertex below
            // it.
            uint32_t a = uint32_t(r * (kSegments + 1) + s);
            uint32_t b = a + kSegments + 1;
            AddQuadIndices(g, a, b, b + 1, a + 1);
        }
    return g;
}

Geometry Cylinder() {
    Geometry g;
    const float h = 0.5f;
    for (int s = 0; s <= kSegments; ++s) {
        float u = float(s) / kSegments;
        float theta = u * 2 * kPi;
        Vector3 n{std::sin(theta), 0, std::cos(theta)};
        AddVertex(g, {n.x * 0.5f, h, n.z * 0.5f}, n, u, 0);
        AddVertex(g, {n.x * 0.5f, -h, n.z * 0.5f}, n, u, 1);
    }
    for (int s = 0; s < kSegments; ++s) {
        // Top and bottom vertices alternate, so segment 3 joins 6, 7, 9 and 8.
        uint32_t a = uint32_t(2 * s);
        AddQuadIndices(g, a, a + 1, a + 3, a + 2);
    }
    for (float y : {h, -h}) {
        // The side takes 66 vertices and each cap 34, so the two centres are 66 and 100.
        uint32_t centre = uint32_t(g.vertices.size());
        Vector3 n{0, y > 0 ? 1.0f : -1.0f, 0};
        AddVertex(g, {0, y, 0}, n, 0.5f, 0.5f);
        for (int s = 0; s <= kSegments; ++s) {
            float theta = float(s) / kSegments * 2 * kPi;
            float x = std::sin(theta) * 0.5f, z = std::cos(theta) * 0.5f;
            // x and z stay within 0.5 of zero, so the cap shows the disc inscribed in the image.
            AddVertex(g, {x, y, z}, n, 0.5f + x, 0.5f - z);
        }
        for (int s = 0; s < kSegments; ++s)
            g.indices.insert(g.indices.end(),
                             {centre, centre + 1 + uint32_t(s), centre + 2 + uint32_t(s)});
    }
    return g;
}

} // namespace

bool MakePrimitive(std::string_view name, ModelData& out) {
    Geometry g;
    if (name == "quad")
        g = Quad();
    else if (name == "cube")
        g = Cube();
    else if (name == "sphere")
        g = Sphere();
    else if (name == "cylinder")
        g = Cylinder();
    else
        return false;
    // Reached with a known name only: an unknown one leaves `out` untouched.
    out = ModelData{};
    out.geometries.push_back(std::move(g));
    // A book's shapes are matte plastic seen from both sides, not glTF's default of rough metal
    // with back faces culled.
    Part part;
    part.material.metallic = 0;
    part.material.roughness = 0.7f;
    part.material.doubleSided = true;
    out.parts.push_back(part);
    Node root;
    root.parts.push_back(0);
    out.nodes.push_back(std::move(root));
    out.ComputeBounds();
    return true;
}

} // namespace folio::render
