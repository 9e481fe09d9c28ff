/*
 * Samples keyframe animations into node placements and chains these down the tree into model-space
 * matrices. NodeMatrices copies the rest pose into the caller's scratch, lets the channels
 * overwrite parts of it, then multiplies parents into children in one pass. ComputeBounds uses the
 * same pass at rest, so the geometries' own bounds must be filled before it runs.
 */
#include "render/model_data.h"

#include <algorithm>
#include <cmath>

namespace folio::render {

namespace {

// Index of the last key at or before t, and the blend toward the next one.
void Locate(const std::vector<float>& times, float t, size_t& key, float& blend) {
    // Finds the first key after t, then steps back one. With times 0, 1, 3 and t = 2 it stops at
    // index 2, so key is 1 and blend is (2 - 1) / (3 - 1) = 0.5. Before the first key and from the
    // last one on, the end key is held with no blend.
    auto it = std::upper_bound(times.begin(), times.end(), t);
    if (it == times.begin()) {
        key = 0;
        blend = 0;
        return;
    }
    key = size_t(it - times.begin()) - 1;
    if (key + 1 >= times.size()) {
        blend = 0;
        return;
    }
    float span = times[key + 1] - times[key];
    blend = span > 0 ? (t - times[key]) / span : 0;
}

Quaternion Nlerp(Quaternion a, Quaternion b, float t) {
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A quaternion and its negative are the same rotation. Flipping b when the dot product is
    // negative makes the blend take the shorter way round.
    float s = dot < 0 ? -1.0f : 1.0f;
    return Quaternion{a.x + (s * b.x - a.x) * t, a.y + (s * b.y - a.y) * t,
                      a.z + (s * b.z - a.z) * t, a.w + (s * b.w - a.w) * t}
        .Normalized();
}

void Apply(const Channel& c, float t, Node& node) {
    if (c.times.empty())
        return;
    size_t key;
    float blend;
    Locate(c.times, t, key, blend);
    if (c.step)
        blend = 0;
    // At the last key, next is that key again, which keeps the reads inside values.
    size_t next = std::min(key + 1, c.times.size() - 1);
    if (c.path == Channel::Path::Rotation) {
        const float* a = &c.values[key * 4];
        const float* b = &c.values[next * 4];
        node.rotation = Nlerp({a[0], a[1], a[2], a[3]}, {b[0], b[1], b[2], b[3]}, blend);
        return;
    }
    const float* a = &c.values[key * 3];
    const float* b = &c.values[next * 3];
    Vector3 v = Vector3::Lerp({a[0], a[1], a[2]}, {b[0], b[1], b[2]}, blend);
    (c.path == Channel::Path::Translation ? node.translation : node.scale) = v;
}

} // namespace

void Bounds::Add(Vector3 p) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

int ModelData::FindAnimation(std::string_view name) const {
    for (size_t i = 0; i < animations.size(); ++i)
        if (animations[i].name == name)
            return int(i);
    return -1;
}

void ModelData::NodeMatrices(int animation, double time, std::vector<Matrix4>& out,
                             std::vector<Node>& scratch) const {
    const std::vector<Node>* source = &nodes;
    if (animation >= 0 && animation < int(animations.size())) {
        const NodeAnimation& a = animations[size_t(animation)];
        scratch.resize(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            // Copy the placement only: the part lists stay with the model.
            scratch[i].parent = nodes[i].parent;
            scratch[i].translation = nodes[i].translation;
            scratch[i].rotation = nodes[i].rotation;
            scratch[i].scale = nodes[i].scale;
        }
        // Wraps in double before narrowing, so a long-running clock keeps its precision. With
        // length 2, time 5 samples at 1, and a negative time samples at 0.
        float t = a.length > 0 ? float(std::fmod(std::max(time, 0.0), double(a.length))) : 0;
        for (const Channel& c : a.channels)
            if (c.node >= 0 && c.node < int(scratch.size()))
                Apply(c, t, scratch[size_t(c.node)]);
        source = &scratch;
    }
    out.resize(nodes.size());
    for (size_t i = 0; i < source->size(); ++i) {
        const Node& n = (*source)[i];
        Matrix4 local = Matrix4::TRS(n.translation, n.rotation, n.scale);
        // The parent's matrix is already final here because parents precede their children in the
        // list.
        out[i] = n.parent >= 0 ? out[size_t(n.parent)] * local : local;
    }
}

void ModelData::ComputeBounds() {
    bounds = Bounds{};
    std::vector<Matrix4> matrices;
    std::vector<Node> scratch;
    NodeMatrices(-1, 0, matrices, scratch);
    for (size_t i = 0; i < nodes.size(); ++i) {
        for (int p : nodes[i].parts) {
            const Bounds& b = geometries[size_t(parts[size_t(p)].geometry)].bounds;
            if (b.Empty())
                continue;
            // The three bits of c pick max or min per axis: c = 5 gives max x, min y, max z.
            // Boxing the transformed corners encloses a rotated part, though possibly more loosely
            // than its vertices would.
            for (int c = 0; c < 8; ++c) {
                Vector3 corner{c & 1 ? b.max.x : b.min.x, c & 2 ? b.max.y : b.min.y,
                               c & 4 ? b.max.z : b.min.z};
                bounds.Add(matrices[i].MultiplyPoint(corner));
            }
        }
    }
}

} // namespace folio::render
