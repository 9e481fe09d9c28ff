// The demo models' textures, drawn as a painter would lay them out: colour, roughness and
// metalness, and tangent-space normal maps made from height fields.
#pragma once

#include <cstdint>
#include <vector>

namespace folio::demo {

struct TextureSet {
    std::vector<uint8_t> baseColor;
    std::vector<uint8_t> metallicRoughness;
    std::vector<uint8_t> normal;
};

// Brick courses in red and white painted bands, one turn of a tower wide.
TextureSet PaintedBricks();
// Grey stone blocks with deep joints.
TextureSet StoneBlocks();
// Planks with grain and seams, for hulls and wooden cases.
TextureSet Planks();

} // namespace folio::demo
