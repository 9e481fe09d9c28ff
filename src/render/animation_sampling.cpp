/*
 * Samples one animation channel at a time t and writes the result into the node property the
 * channel drives. Locate picks a key and a blend factor, Hermite or Linear fills a small stack
 * buffer from them, and SampleChannel stores it by path. Times outside the keyed range hold the
 * first or last key.
 */
#include "render/animation_sampling.h"

#include <algorithm>
#include <cmath>

namespace folio::render {

namespace {

constexpr int kMaxWidth = 64; // morph targets a weights channel may key

// Index of the last key at or before t, and the blend toward the next one.
void Locate(const std::vector<float>& times, float t, size_t& key, float& blend) {
    // upper_bound finds the first key after t, so the one before it is wanted. With times 0, 1, 3
    // and t = 2 it finds index 2, giving key 1 and blend (2 - 1) / 2 = 0.5.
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

// Each key stores three groups of w floats: in-tangent, value, out-tangent. With w = 3, the value
// of key 2 starts at (2 * 3 + 1) * 3 = 21. Tangents are per unit of time, hence the scaling by dt.
// On the last key next equals key and s is 0, which leaves v0.
void Hermite(const Channel& c, size_t key, float s, float* out) {
    size_t w = size_t(c.width);
    size_t next = std::min(key + 1, c.times.size() - 1);
    float dt = c.times[next] - c.times[key];
    const float* v0 = &c.values[(key * 3 + 1) * w];
    const float* b0 = &c.values[(key * 3 + 2) * w];
    const float* v1 = &c.values[(next * 3 + 1) * w];
    const float* a1 = &c.values[(next * 3) * w];
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    for (size_t i = 0; i < w; ++i)
        out[i] = h00 * v0[i] + h10 * dt * b0[i] + h01 * v1[i] + h11 * dt * a1[i];
}

void Linear(const Channel& c, size_t key, float s, float* out) {
    size_t w = size_t(c.width);
    size_t next = std::min(key + 1, c.times.size() - 1);
    const float* a = &c.values[key * w];
    const float* b = &c.values[next * w];
    float sign = 1;
    // A quaternion and its negative are the same rotation; flipping b when the dot product is
    // negative blends along the shorter arc.
    if (c.path == Channel::Path::Rotation &&
        a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3] < 0)
        sign = -1;
    for (size_t i = 0; i < w; ++i)
        out[i] = a[i] + (sign * b[i] - a[i]) * s;
}

} // namespace

void SampleChannel(const Channel& c, float t, Node& node) {
    // The width limit keeps writes inside the stack buffer v; a rejected channel leaves the node
    // as it was.
    if (c.times.empty() || c.width <= 0 || c.width > kMaxWidth)
        return;
    size_t key;
    float blend;
    Locate(c.times, t, key, blend);
    float v[kMaxWidth];
    switch (c.interpolation) {
    case Channel::Interpolation::CubicSpline:
        Hermite(c, key, blend, v);
        break;
    case Channel::Interpolation::Step:
        // A blend of 0 holds the key's value until the next key is reached.
        Linear(c, key, 0, v);
        break;
    case Channel::Interpolation::Linear:
        Linear(c, key, blend, v);
        break;
    }
    switch (c.path) {
    case Channel::Path::Translation:
        node.translation = {v[0], v[1], v[2]};
        break;
    case Channel::Path::Scale:
        node.scale = {v[0], v[1], v[2]};
        break;
    case Channel::Path::Rotation:
        // Blending components does not keep unit length, so the quaternion is normalised here.
        node.rotation = Quaternion{v[0], v[1], v[2], v[3]}.Normalized();
        break;
    case Channel::Path::Weights:
        // The smaller count wins, so surplus node weights keep their old values.
        std::copy_n(v, std::min(size_t(c.width), node.weights.size()), node.weights.begin());
        break;
    }
}

} // namespace folio::render
