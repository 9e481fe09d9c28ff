/*
 * Deforms vertices on the GPU by morph targets and a joint palette. UploadDeformer puts a
 * geometry's joints and weights into a vertex buffer and its morph offsets into a float texture.
 * DeformerState owns one joint texture, which Bind refills for a draw along with the morph
 * weights. The shader's Deform reads these back, so its texel layout, attribute locations and
 * array size must agree with the upload code and its constants.
 */
#include "render/gpu_deformer.h"

#include <GLES3/gl3.h>
#include <algorithm>

namespace folio::render {

// Morphing comes before skinning, since the offsets are in the unskinned space. Each target takes
// three runs of uVertexCount texels: positions, normals, tangents. With 100 vertices, the position
// offset of vertex 7 in target 4 is texel 3 * 4 * 100 + 7 = 1207, at column 183 of row 1. Without
// SKIN or MORPH defined, Deform changes nothing.
const char* const kDeformerShader = R"(
#ifdef SKIN
layout(location = 6) in vec4 aJoints;
layout(location = 7) in vec4 aWeights;
uniform highp sampler2D uJoints;
mat4 Joint(float j) {
    int row = int(j + 0.5);
    return mat4(texelFetch(uJoints, ivec2(0, row), 0), texelFetch(uJoints, ivec2(1, row), 0),
                texelFetch(uJoints, ivec2(2, row), 0), texelFetch(uJoints, ivec2(3, row), 0));
}
#endif
#ifdef MORPH
uniform highp sampler2D uMorphs;
uniform float uMorphWeights[16];
uniform int uMorphCount;
uniform int uVertexCount;
vec3 MorphOffset(int i) {
    return texelFetch(uMorphs, ivec2(i % 1024, i / 1024), 0).xyz;
}
#endif
void Deform(inout vec4 position, inout vec3 normal, inout vec4 tangent) {
#ifdef MORPH
    for (int t = 0; t < uMorphCount; ++t) {
        float w = uMorphWeights[t];
        if (w == 0.0)
            continue;
        int at = 3 * t * uVertexCount + gl_VertexID;
        position.xyz += w * MorphOffset(at);
        normal += w * MorphOffset(at + uVertexCount);
        tangent.xyz += w * MorphOffset(at + 2 * uVertexCount);
    }
#endif
#ifdef SKIN
    mat4 m = aWeights.x * Joint(aJoints.x) + aWeights.y * Joint(aJoints.y) +
             aWeights.z * Joint(aJoints.z) + aWeights.w * Joint(aJoints.w);
    position = m * position;
    normal = mat3(m) * normal;
    tangent.xyz = mat3(m) * tangent.xyz;
#endif
}
)";

namespace {

// The caller owns the texture, which is left bound. Null texels only reserve storage. Nearest
// filtering is required: there are no mipmaps, and 32-bit float textures are not filterable in
// plain GLES 3.
unsigned FloatTexture(int width, int height, const float* texels) {
    unsigned id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, texels);
    return id;
}

// Interleaves four joints and four weights per vertex. The attribute pointers are recorded in the
// vertex array bound at the time, so the geometry's own must be bound.
void UploadSkin(const Geometry& g, GpuDeformer& out) {
    size_t n = g.vertices.size();
    std::vector<float> data(n * 8);
    for (size_t i = 0; i < n; ++i)
        for (size_t k = 0; k < 4; ++k) {
            // A joint past the palette would read outside the texture: the file check refuses
            // such files, so this only guards against a palette that is cut short.
            data[i * 8 + k] = float(std::min<int>(g.joints[i * 4 + k], kMaxJoints - 1));
            data[i * 8 + 4 + k] = g.weights[i * 4 + k];
        }
    glGenBuffers(1, &out.skinBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, out.skinBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(kJointsAttribute);
    glVertexAttribPointer(kJointsAttribute, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    glEnableVertexAttribArray(kWeightsAttribute);
    glVertexAttribPointer(kWeightsAttribute, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                          reinterpret_cast<void*>(4 * sizeof(float)));
}

void UploadMorphs(const Geometry& g, GpuDeformer& out) {
    size_t n = g.vertices.size();
    out.targets = int(std::min<size_t>(g.targets.size(), kMaxMorphTargets));
    out.vertices = int(n);
    size_t texels = size_t(out.targets) * 3 * n;
    // Rounded up to whole rows: 5 targets of 100 vertices make 1500 texels, which take 2 rows of
    // 1024.
    size_t rows = (texels + kMorphTextureWidth - 1) / kMorphTextureWidth;
    // Covers the padding of the last row, which the upload reads too. A stream the target lacks
    // stays zero and so moves nothing.
    std::vector<float> data(rows * kMorphTextureWidth * 4, 0.0f);
    for (size_t t = 0; t < size_t(out.targets); ++t) {
        const MorphTarget& target = g.targets[t];
        const std::vector<Vector3>* streams[3] = {&target.positions, &target.normals,
                                                  &target.tangents};
        for (size_t k = 0; k < 3; ++k) {
            const std::vector<Vector3>& offsets = *streams[k];
            for (size_t i = 0; i < offsets.size() && i < n; ++i) {
                float* texel = &data[((3 * t + k) * n + i) * 4];
                texel[0] = offsets[i].x, texel[1] = offsets[i].y, texel[2] = offsets[i].z;
            }
        }
    }
    out.morphTexture = FloatTexture(kMorphTextureWidth, int(rows), data.data());
}

} // namespace

// UploadSkin indexes both streams unchecked, so their sizes are compared here. The names in `out`
// are overwritten, so it should hold no live objects.
void UploadDeformer(const Geometry& g, GpuDeformer& out) {
    if (!g.joints.empty() && g.joints.size() == g.vertices.size() * 4 &&
        g.weights.size() == g.joints.size())
        UploadSkin(g, out);
    if (!g.targets.empty() && !g.vertices.empty())
        UploadMorphs(g, out);
}

// The reset clears the names, so a second call deletes nothing.
void FreeDeformer(GpuDeformer& d) {
    if (d.skinBuffer)
        glDeleteBuffers(1, &d.skinBuffer);
    if (d.morphTexture)
        glDeleteTextures(1, &d.morphTexture);
    d = GpuDeformer{};
}

// Reserves one row of four texels per joint; Bind supplies the contents.
void DeformerState::Create() {
    jointTexture = FloatTexture(4, kMaxJoints, nullptr);
}

void DeformerState::Destroy() {
    if (jointTexture)
        glDeleteTextures(1, &jointTexture);
    jointTexture = 0;
}

// A uniform the program does not have gets -1, which is how Bind tells whether it skins or morphs.
DeformerState::Uniforms DeformerState::Find(unsigned program) {
    Uniforms u;
    u.joints = glGetUniformLocation(program, "uJoints");
    u.morphs = glGetUniformLocation(program, "uMorphs");
    u.morphWeights = glGetUniformLocation(program, "uMorphWeights");
    u.morphCount = glGetUniformLocation(program, "uMorphCount");
    u.vertexCount = glGetUniformLocation(program, "uVertexCount");
    return u;
}

// The program that u was found in must be current, as glUniform calls act on that one. Texture
// units `unit` and `unit` + 1 are taken.
void DeformerState::Bind(const Uniforms& u, const GpuDeformer& d, const Matrix4* joints,
                         size_t jointCount, const float* weights, size_t weightCount, int unit) {
    if (u.joints >= 0 && joints) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, jointTexture);
        int rows = int(std::min<size_t>(jointCount, kMaxJoints));
        // Matrix4 is column-major: one joint's 16 floats are its row of 4 texels.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, rows, GL_RGBA, GL_FLOAT, joints[0].m);
        glUniform1i(u.joints, unit);
    }
    if (u.morphs >= 0 && d.Morphed()) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit + 1));
        glBindTexture(GL_TEXTURE_2D, d.morphTexture);
        glUniform1i(u.morphs, unit + 1);
        float w[kMaxMorphTargets] = {};
        // Without weights the count is 0 and the shader's morph loop does not run.
        int count = int(std::min<size_t>(size_t(d.targets), weights ? weightCount : 0));
        std::copy_n(weights ? weights : w, count, w);
        glUniform1fv(u.morphWeights, kMaxMorphTargets, w);
        glUniform1i(u.morphCount, count);
        glUniform1i(u.vertexCount, d.vertices);
    }
    // Leaves unit 0 active, whichever units were used above.
    glActiveTexture(GL_TEXTURE0);
}

} // namespace folio::render
