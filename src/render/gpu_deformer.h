// Skinning and morph targets in the vertex stage. The GLSL piece defines
// `void Deform(inout vec4 position, inout vec3 normal, inout vec4 tangent)`, active under
// `#define SKIN` and `#define MORPH`: morph offsets first, then the blend of up to four joints.
// Joints come from a float texture of 4 x kMaxJoints texels (texel (c, j) is column c of joint
// j's matrix), morph offsets from a float texture the geometry owns (target t's position
// offsets of every vertex, then its normal offsets, then its tangent offsets, row after row of
// kMorphTextureWidth).
#pragma once

#include "render/model_data.h"
#include "scene_data/gltf_content_check.h"

namespace folio::render {

extern const char* const kDeformerShader; // paste before main()

constexpr unsigned kJointsAttribute = 6;                    // vec4: JOINTS_0 as floats
constexpr unsigned kWeightsAttribute = 7;                   // vec4: WEIGHTS_0
constexpr int kMaxJoints = int(scene_data::kMaxSkinJoints); // more: refused on reading
constexpr int kMaxMorphTargets = 16;
constexpr int kMorphTextureWidth = 1024;

// What one geometry keeps on the GPU for deforming.
struct GpuDeformer {
    unsigned skinBuffer = 0;   // joints then weights, 8 floats per vertex
    unsigned morphTexture = 0; // RGBA32F
    int targets = 0;           // drawn targets (at most kMaxMorphTargets)
    int vertices = 0;
    bool Skinned() const { return skinBuffer != 0; }
    bool Morphed() const { return morphTexture != 0; }
};

// With the geometry's vertex array bound: its joint and weight attributes, its morph texture.
void UploadDeformer(const Geometry& g, GpuDeformer& out);
void FreeDeformer(GpuDeformer& d);

// The per-draw side: one joint texture for every skinned draw, and a program's uniforms.
class DeformerState {
public:
    void Create();
    void Destroy();
    // Looks up the deformer's uniforms of a program built with SKIN and/or MORPH.
    struct Uniforms {
        int joints = -1, morphs = -1, morphWeights = -1, morphCount = -1, vertexCount = -1;
    };
    static Uniforms Find(unsigned program);
    // Uploads the palette and weights and binds both textures to `unit` and `unit + 1`, with the
    // program in use. `joints` may be null for an unskinned draw, `weights` for an unmorphed one.
    void Bind(const Uniforms& u, const GpuDeformer& d, const Matrix4* joints, size_t jointCount,
              const float* weights, size_t weightCount, int unit);

private:
    unsigned jointTexture = 0;
};

} // namespace folio::render
