// What the demo's models share: materials from texture sets, metals, and animation keys.
#pragma once

#include "gltf_writer.h"
#include "model_textures.h"

#include <string>
#include <vector>

namespace folio::demo {

// A material drawn entirely by its textures, tinted by `colour`.
MaterialData Textured(std::string name, const TextureSet& t, Vec4 colour = {1, 1, 1, 1});
MaterialData Metal(std::string name, Vec4 colour, float roughness);
// A plain material; `doubleSided` for sheets seen from both sides.
MaterialData Plain(std::string name, Vec4 colour, float roughness, bool doubleSided = false);

// count + 1 key times from 0 to `seconds`.
std::vector<float> Times(int count, float seconds);
// Quaternion keys of a full turn about +Y.
std::vector<float> TurnKeys(const std::vector<float>& times, float seconds);
// Keys of a rotation about `axis` through `angles` (radians) at `times`.
ChannelData Turn(int node, Vec3 axis, const std::vector<float>& times,
                 const std::vector<float>& angles);

} // namespace folio::demo
