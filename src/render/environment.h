// The neutral room every lit model sits in when nothing better is known: a soft sky above, a
// darker floor below and one directional key light, all in camera space (+Y up, +Z ahead). The
// sky is prefiltered once, at start, for the specular light of every roughness.
#pragma once

#include "platform/engine/math.h"

#include <vector>

namespace folio::render {

struct NeutralRoom {
    Vector3 toLight{-0.3204f, 0.5506f, -0.7708f}; // from above, a little left, behind the camera
    Vector3 light{0.55f, 0.55f, 0.55f};           // white Lambert facing it: this, linear
    Vector3 sky{0.62f, 0.62f, 0.62f};             // irradiance of an upward face, over pi
    Vector3 ground{0.2f, 0.2f, 0.2f};             // of a downward one
};

// Linear radiance seen along the unit direction `d`.
Vector3 NeutralRadiance(const NeutralRoom& room, Vector3 d);

// A cube map's texels, RGB floats: level by level (each half the size of the one before, down to
// 1), then face by face in GL's order (+X, -X, +Y, -Y, +Z, -Z), rows top first. Level k holds
// the sky seen through a GGX lobe of roughness k / (levels - 1).
struct EnvironmentMap {
    int size = 0;
    int levels = 0;
    std::vector<std::vector<float>> texels; // one entry per level
};

EnvironmentMap PrefilterEnvironment(const NeutralRoom& room, int size, int samples);

// The unit direction through the centre of texel (x, y) of `face` on a cube of side `size`.
Vector3 CubeDirection(int face, int size, int x, int y);

} // namespace folio::render
