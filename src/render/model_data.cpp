/*
 * Poses a model's node tree and measures it. A pose starts as a scratch copy of the rest
 * placements, goes through the animation channels, and is then multiplied down the tree into
 * model-space matrices, so the model itself stays unchanged. The bounds take the same path with no
 * animation.
 */
#include "render/model_data.h"

#include "platform/engine/animation_clip.h"
#include "render/animation_sampling.h"

#include <algorithm>
#include <cmath>

namespace folio::render {

// Relies on the empty box being inverted: the first point becomes both min and max.
void Bounds::Add(Vector3 p) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

int ModelData::FindAnimation(std::string_view name) const {
    return FindGltfAnimation(animationNames, name);
}

void ModelData::NodeMatrices(int animation, double time, std::vector<Matrix4>& out,
                             std::vector<Node>& scratch) const {
    scratch.resize(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        // The placement and weights only: the part lists stay with the model. Same-sized
        // assignments reuse the scratch's storage, so a steady frame allocates nothing.
        scratch[i].parent = nodes[i].parent;
        scratch[i].translation = nodes[i].translation;
        scratch[i].rotation = nodes[i].rotation;
        scratch[i].scale = nodes[i].scale;
        scratch[i].weights = nodes[i].weights;
    }
    // No animation (-1) gives the range 0 to 0, and an index past the end gives first == last, so
    // both leave the rest pose.
    size_t first = animation == kAllAnimations ? 0 : size_t(std::max(animation, 0));
    size_t last = animation == kAllAnimations                            ? animations.size()
                  : animation >= 0 && animation < int(animations.size()) ? first + 1
                                                                         : first;
    for (size_t k = first; k < last; ++k) {
        // Played together, each loops over its own length.
        const NodeAnimation& a = animations[k];
        // Time below zero holds the start; with a length of 2, time 5 samples at 1.
        float t = a.length > 0 ? float(std::fmod(std::max(time, 0.0), double(a.length))) : 0;
        for (const Channel& c : a.channels)
            if (c.node >= 0 && c.node < int(scratch.size()))
                SampleChannel(c, t, scratch[size_t(c.node)]);
    }
    out.resize(nodes.size());
    for (size_t i = 0; i < scratch.size(); ++i) {
        const Node& n = scratch[i];
        Matrix4 local = Matrix4::TRS(n.translation, n.rotation, n.scale);
        // The parent's matrix is already finished here only because nodes come parents first.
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
            // An empty box has corners at 1e30, which would swell the model's bounds.
            if (b.Empty())
                continue;
            // The bits of c choose the corner: 5 is max x, min y, max z. A rotation can make any
            // of the eight the outermost.
            for (int c = 0; c < 8; ++c) {
                Vector3 corner{c & 1 ? b.max.x : b.min.x, c & 2 ? b.max.y : b.min.y,
                               c & 4 ? b.max.z : b.min.z};
                bounds.Add(matrices[i].MultiplyPoint(corner));
            }
        }
    }
}

} // namespace folio::render
