// The one shader source of every draw, compiled per variant: each variant interpolates and
// computes only what it uses, which matters on a software rasterizer.
#pragma once

#include <string>

namespace folio::render {

extern const char* const kVertexShader;
extern const char* const kFragmentShader;

// Variant bits.
enum ShaderFeature : unsigned {
    kLit = 1,       // the metallic-roughness light
    kKeyed = 2,     // pixels near a key colour turn transparent
    kMetalMap = 4,  // metallic and roughness from an image
    kNormalMap = 8, // tangent-space normals from an image
    kOcclusionMap = 16,
    kEmissiveMap = 32,
    kMask = 64, // alpha below a cutoff is cut out
    kVertexColor = 128,
    kSkin = 256,            // joints blend the vertex (gpu_deformer.h)
    kMorph = 512,           // morph targets offset it
    kShadowCaster = 1024,   // writes its closeness to a page, seen from above
    kShadowReceiver = 2048, // darkens the page by a blurred shadow map
};
constexpr unsigned kShaderVariants = 4096;

// The #defines that select `features`.
std::string ShaderDefines(unsigned features);

} // namespace folio::render
