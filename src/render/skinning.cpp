/*
 * Measures boxes around morphed and skinned geometry and builds the joint palette.
 * ComputeDeformBounds must run first, since DeformedBounds reads the boxes it stores. A vertex
 * blended with weights that sum to one lies between its per-joint positions, so the union of the
 * transformed joint boxes holds it.
 */
#include "render/skinning.h"

#include <algorithm>

namespace folio::render {

namespace {

Bounds Morphed(const Bounds& rest, const Geometry& g, const float* weights, size_t count) {
    Bounds b = rest;
    if (b.Empty())
        return b;
    for (size_t t = 0; t < g.targets.size() && t < count; ++t) {
        const Bounds& d = g.targets[t].offsets;
        float w = weights[t];
        if (w == 0 || d.Empty())
            continue;
        // A negative weight turns the offsets around.
        Vector3 lo = w > 0 ? d.min * w : d.max * w;
        Vector3 hi = w > 0 ? d.max * w : d.min * w;
        // The clamp at zero means a target can only grow the box. Offsets from -1 to 2 at weight
        // -0.5 give lo -1 and hi 0.5.
        b.min += Vector3{std::min(lo.x, 0.0f), std::min(lo.y, 0.0f), std::min(lo.z, 0.0f)};
        b.max += Vector3{std::max(hi.x, 0.0f), std::max(hi.y, 0.0f), std::max(hi.z, 0.0f)};
    }
    return b;
}

void AddTransformed(Bounds& out, const Bounds& b, const Matrix4& m) {
    for (int c = 0; c < 8; ++c)
        out.Add(m.MultiplyPoint(
            {c & 1 ? b.max.x : b.min.x, c & 2 ? b.max.y : b.min.y, c & 4 ? b.max.z : b.min.z}));
}

} // namespace

void AppendJointMatrices(const Skin& skin, const std::vector<Matrix4>& nodeMatrices,
                         std::vector<Matrix4>& out) {
    for (size_t j = 0; j < skin.joints.size(); ++j) {
        int node = skin.joints[j];
        // A joint without a valid node still gets an entry, so later palette indices keep their
        // place.
        out.push_back(node >= 0 && size_t(node) < nodeMatrices.size()
                          ? nodeMatrices[size_t(node)] * skin.inverseBind[j]
                          : skin.inverseBind[j]);
    }
}

Bounds DeformedBounds(const Geometry& g, const float* weights, size_t weightCount,
                      const Matrix4* joints, size_t jointCount) {
    if (!joints || g.jointBounds.empty())
        return Morphed(g.bounds, g, weights, weightCount);
    Bounds out;
    for (size_t j = 0; j < g.jointBounds.size() && j < jointCount; ++j)
        if (!g.jointBounds[j].Empty())
            AddTransformed(out, Morphed(g.jointBounds[j], g, weights, weightCount), joints[j]);
    return out;
}

void ComputeDeformBounds(Geometry& g) {
    for (MorphTarget& t : g.targets) {
        t.offsets = Bounds{};
        for (Vector3 p : t.positions)
            t.offsets.Add(p);
    }
    g.jointBounds.clear();
    // Without four joints and weights per vertex no joint boxes exist, and DeformedBounds falls
    // back to the whole geometry's box.
    if (g.joints.size() != g.vertices.size() * 4 || g.weights.size() != g.joints.size())
        return;
    for (size_t i = 0; i < g.joints.size(); ++i) {
        if (g.weights[i] <= 0)
            continue;
        size_t j = g.joints[i];
        // Joint numbers skipped on the way stay empty boxes, which DeformedBounds passes over.
        if (j >= g.jointBounds.size())
            g.jointBounds.resize(j + 1);
        const Vertex& v = g.vertices[i / 4];
        g.jointBounds[j].Add({v.px, v.py, v.pz});
    }
}

} // namespace folio::render
