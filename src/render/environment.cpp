/*
 * Computes the neutral room's light as a formula and bakes it into a cube map with one roughness
 * per level. PrefilterEnvironment walks levels, faces and texels, turns each texel into a
 * direction with CubeDirection, and Prefiltered averages NeutralRadiance around it. The sample
 * points are fixed, so the same arguments give the same map.
 */
#include "render/environment.h"

#include <algorithm>
#include <cmath>

namespace folio::render {

namespace {

constexpr float kPi = 3.14159265f;

float Smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

Vector3 Mix(Vector3 a, Vector3 b, float t) {
    return a + (b - a) * t;
}

// Radical inverse in base 2: the second coordinate of a Hammersley point.
float RadicalInverse(unsigned bits) {
    // Swaps halves, then ever larger groups of bits, to reverse all 32, and scales the result into
    // 0 to 1. Index 1 gives 0.5, index 2 gives 0.25, index 3 gives 0.75.
    bits = (bits << 16u) | (bits >> 16u);
    bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
    bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
    bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
    bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
    return float(bits) * 2.3283064365386963e-10f;
}

// The sky seen from direction `n` through a GGX lobe of roughness `r`, taking the view along
// the reflection (the split-sum's usual assumption).
Vector3 Prefiltered(const NeutralRoom& room, Vector3 n, float r, int samples) {
    if (r <= 0)
        return NeutralRadiance(room, n);
    // The helper axis must not be parallel to n, or the cross product would vanish and leave no
    // tangent.
    Vector3 up = std::fabs(n.z) < 0.999f ? Vector3{0, 0, 1} : Vector3{1, 0, 0};
    Vector3 tx = Vector3::Cross(up, n).Normalized();
    Vector3 ty = Vector3::Cross(n, tx);
    float a = r * r;
    Vector3 sum;
    float weight = 0;
    for (int i = 0; i < samples; ++i) {
        float u = (float(i) + 0.5f) / float(samples), v = RadicalInverse(unsigned(i));
        float phi = 2 * kPi * u;
        // Maps v to the half vector's tilt by the GGX distribution: v = 0 gives h = n, and a small
        // `a` keeps most samples near it.
        float cosTheta = std::sqrt((1 - v) / (1 + (a * a - 1) * v));
        float sinTheta = std::sqrt(1 - cosTheta * cosTheta);
        Vector3 h =
            tx * (sinTheta * std::cos(phi)) + ty * (sinTheta * std::sin(phi)) + n * cosTheta;
        // Reflects the view, taken equal to n, about h. Directions that fall below the surface are
        // skipped next and add no weight.
        Vector3 l = h * (2 * Vector3::Dot(n, h)) - n;
        float nl = Vector3::Dot(n, l);
        if (nl <= 0)
            continue;
        sum += NeutralRadiance(room, l) * nl;
        weight += nl;
    }
    return weight > 0 ? sum / weight : NeutralRadiance(room, n);
}

} // namespace

Vector3 NeutralRadiance(const NeutralRoom& room, Vector3 d) {
    // The hemisphere's irradiance over pi averages these: a brighter zenith, a key light's glow.
    Vector3 zenith = room.sky * 1.15f, horizon = room.sky * 0.8f;
    Vector3 sky = Mix(horizon, zenith, std::max(d.y, 0.0f));
    // Ground and sky blend across the horizon band: at d.y = 0 each counts half, beyond 0.15
    // either way only one remains.
    Vector3 c = Mix(room.ground, sky, Smooth(-0.15f, 0.15f, d.y));
    float glow = std::pow(std::max(Vector3::Dot(d, room.toLight), 0.0f), 16.0f);
    return c + room.light * (1.5f * glow);
}

Vector3 CubeDirection(int face, int size, int x, int y) {
    // Texel centres, not edges: a side of 2 gives -0.5 and 0.5, a side of 1 gives 0, the face's
    // middle.
    float s = 2 * (float(x) + 0.5f) / float(size) - 1;
    float t = 2 * (float(y) + 0.5f) / float(size) - 1;
    Vector3 d;
    switch (face) {
    case 0:
        d = {1, -t, -s};
        break;
    case 1:
        d = {-1, -t, s};
        break;
    case 2:
        d = {s, 1, t};
        break;
    case 3:
        d = {s, -1, -t};
        break;
    case 4:
        d = {s, -t, 1};
        break;
    default:
        d = {-s, -t, -1};
        break;
    }
    return d.Normalized();
}

EnvironmentMap PrefilterEnvironment(const NeutralRoom& room, int size, int samples) {
    EnvironmentMap map;
    map.size = size;
    // Counts the halvings down to 1: size 8 gives sides 8, 4, 2, 1, so four levels with roughness
    // 0, 1/3, 2/3 and 1.
    for (int side = size; side >= 1; side /= 2)
        ++map.levels;
    map.texels.resize(size_t(map.levels));
    for (int level = 0, side = size; level < map.levels; ++level, side /= 2) {
        float roughness = map.levels > 1 ? float(level) / float(map.levels - 1) : 1.0f;
        std::vector<float>& out = map.texels[size_t(level)];
        out.reserve(size_t(6 * side * side * 3));
        for (int face = 0; face < 6; ++face)
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    Vector3 c =
                        Prefiltered(room, CubeDirection(face, side, x, y), roughness, samples);
                    out.insert(out.end(), {c.x, c.y, c.z});
                }
    }
    return map;
}

} // namespace folio::render
