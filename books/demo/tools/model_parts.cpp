/*
 * Fills in the material and animation records that the model writers hand to GltfWriter. The
 * functions keep no state: materials come from a name, a colour and a few factors, and rotation
 * channels from key times paired with angles.
 */
#include "model_parts.h"

#include "model_shapes.h"

#include <cmath>

namespace folio::demo {

MaterialData Textured(std::string name, const TextureSet& t, Vec4 colour) {
    MaterialData m{.name = std::move(name), .baseColor = colour};
    m.baseColorPng = t.baseColor;
    m.metallicRoughnessPng = t.metallicRoughness;
    m.normalPng = t.normal;
    // glTF multiplies this factor by the map's green channel, so 1 leaves the map unchanged.
    m.roughness = 1; // the map's roughness as drawn
    return m;
}

MaterialData Metal(std::string name, Vec4 colour, float roughness) {
    return {.name = std::move(name), .baseColor = colour, .metallic = 1, .roughness = roughness};
}

MaterialData Plain(std::string name, Vec4 colour, float roughness, bool doubleSided) {
    MaterialData m{.name = std::move(name), .baseColor = colour, .roughness = roughness};
    m.doubleSided = doubleSided;
    return m;
}

std::vector<float> Times(int count, float seconds) {
    std::vector<float> times;
    // Both ends are included, so Times(4, 0.9f) gives 0, 0.225, 0.45, 0.675 and 0.9; count must be
    // above 0.
    for (int i = 0; i <= count; ++i)
        times.push_back(seconds * float(i) / float(count));
    return times;
}

std::vector<float> TurnKeys(const std::vector<float>& times, float seconds) {
    std::vector<float> values;
    for (float t : times) {
        // Quaternions hold half the angle: the last key is (0, 0, 0, -1), the same pose as the
        // first.
        float half = kPi * t / seconds;
        values.insert(values.end(), {0, std::sin(half), 0, std::cos(half)});
    }
    return values;
}

ChannelData Turn(int node, Vec3 axis, const std::vector<float>& times,
                 const std::vector<float>& angles) {
    // Needs one angle per key time, since each angle adds four floats.
    ChannelData c{.node = node, .path = "rotation", .times = times, .values = {}};
    for (float a : angles) {
        Vec4 q = AxisAngle(axis, a);
        c.values.insert(c.values.end(), q.begin(), q.end());
    }
    return c;
}

} // namespace folio::demo
