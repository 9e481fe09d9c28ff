/*
 * Sums each triangle's u and v directions at its corners, then turns every vertex's sum into a
 * unit tangent and a sign. Corners shared by several triangles thereby get a blended direction.
 */
#include "render/tangents.h"

#include <cmath>

namespace folio::render {

namespace {

Vector3 Position(const Vertex& v) {
    return {v.px, v.py, v.pz};
}

// Any unit vector at right angles to n, for vertices whose UVs give no direction.
Vector3 Across(Vector3 n) {
    // Close to the Right axis the cross product would shrink toward zero, so Up takes over there.
    Vector3 a = std::fabs(n.x) < 0.9f ? Vector3::Right() : Vector3::Up();
    Vector3 t = Vector3::Cross(a, n);
    float l = t.Length();
    return l > 0 ? t / l : Vector3::Right();
}

} // namespace

void GenerateTangents(Geometry& g) {
    size_t count = g.vertices.size();
    std::vector<Vector3> along(count), up(count);
    for (size_t i = 0; i + 2 < g.indices.size(); i += 3) {
        uint32_t a = g.indices[i], b = g.indices[i + 1], c = g.indices[i + 2];
        const Vertex &va = g.vertices[a], &vb = g.vertices[b], &vc = g.vertices[c];
        Vector3 e1 = Position(vb) - Position(va), e2 = Position(vc) - Position(va);
        float du1 = vb.u - va.u, dv1 = vb.v - va.v, du2 = vc.u - va.u, dv2 = vc.v - va.v;
        float det = du1 * dv2 - du2 * dv1;
        // A triangle with no area in UV space gives no direction, and its det would be a division
        // by about zero.
        if (std::fabs(det) < 1e-12f)
            continue;
        float r = 1 / det;
        Vector3 t = (e1 * dv2 - e2 * dv1) * r;
        Vector3 s = (e2 * du1 - e1 * du2) * r;
        for (uint32_t v : {a, b, c}) {
            along[v] += t;
            up[v] += s;
        }
    }
    g.tangents.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const Vertex& v = g.vertices[i];
        Vector3 n{v.nx, v.ny, v.nz};
        Vector3 t = along[i] - n * Vector3::Dot(n, along[i]);
        float l = t.Length();
        t = l > 1e-12f ? t / l : Across(n);
        // The bitangent points up the image, where v shrinks, as a file's tangents have it.
        float w = Vector3::Dot(Vector3::Cross(n, t), up[i]) < 0 ? 1.0f : -1.0f;
        // With n on z, t on x and v growing along y, the dot product above is positive and w is
        // -1.
        float* out = &g.tangents[i * 4];
        out[0] = t.x, out[1] = t.y, out[2] = t.z, out[3] = w;
    }
}

} // namespace folio::render
