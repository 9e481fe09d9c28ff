/*
 * Draws a FramePlan with OpenGL ES 3.0 and keeps the GPU copies of what the plan refers to. Draw
 * runs its passes in a fixed order: shadow maps, background, pages, opaque items, shadows on the
 * pages, blended items, sprites, screen quads, then the multisample resolve. Each draw picks a
 * shader variant by a feature mask; variants, geometries, textures and samplers are made on first
 * use and looked up afterwards. Model data is keyed by its address, so ForgetModels has to run
 * before that data is freed or moved. Program and culling state are tracked here, so GL calls that
 * bypass Use or Cull must reset the trackers.
 */
#include "render/gles_backend.h"

#include "platform/engine/assets.h"
#include "platform/engine/media.h"
#include "render/color_space.h"
#include "render/detail_levels.h"
#include "render/environment.h"

#include <GLES3/gl3.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace folio::render {

namespace {

// The environment map is built once, in the constructor, so larger values cost start-up time and
// not frame time.
constexpr int kEnvironmentSize = 16;
constexpr int kEnvironmentSamples = 96;

// Contact shadows: a small map per page, read blurred (nine taps of a coarser level).
constexpr int kShadowMapSize = 64;
// Four levels of 64, 32, 16 and 8 texels a side. A level of detail of 1.5 lies halfway between the
// 32 and the 16, so it needs at least three levels to exist.
constexpr int kShadowMapLevels = 4;
constexpr float kShadowDarkness = 0.6f; // of the page right under a caster that touches it
constexpr float kShadowBlur = 0.06f;    // tap spacing, of the map's side
constexpr float kShadowLod = 1.5f;
constexpr float kShadowLift = 0.0003f; // above the page, against depth fighting

// Texture units of the maps, in the shader's order.
enum Unit {
    // The values serve both as offsets from GL_TEXTURE0 and as what Compile writes into the
    // sampler uniforms, so the order can change in one place. kJointUnit stays last because the
    // unit after it is taken as well.
    kBaseUnit = 0,
    kMetalUnit,
    kNormalUnit,
    kOcclusionUnit,
    kEmissiveUnit,
    kSkyUnit,
    kJointUnit, // and the morph offsets' unit after it
};

// The version directive has to be the very first thing in the source, so it goes in as a string of
// its own ahead of the defines. On failure the shader is deleted before the throw, since the
// caller never receives its name; the log in the message is cut at 1023 characters.
unsigned CompileShader(GLenum kind, const std::string& defines, const char* source) {
    GLuint s = glCreateShader(kind);
    const char* parts[] = {"#version 300 es\n", defines.c_str(), source};
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        glDeleteShader(s);
        throw std::runtime_error(std::string("shader: ") + log);
    }
    return s;
}

// The framebuffer holds rows top first, as pictures and readers of the frame do: clip space is
// drawn upside down, which also turns the front faces clockwise.
void RowsTopFirst(Matrix4& clip) {
    // Negates the y row of the column-major matrix, so a point at clip y 0.5 lands at -0.5.
    // Applying it twice restores the matrix.
    for (int c = 0; c < 4; ++c)
        clip.m[c * 4 + 1] = -clip.m[c * 4 + 1];
}

size_t IndexCount(const DrawItem& item) {
    return DrawnIndices(item).count;
}

// GL wants a byte offset into the element buffer, so a first index of 300 becomes 1200. The caller
// has bound the geometry's vertex array, which carries the element buffer with it.
void DrawTriangles(const DrawItem& item) {
    IndexRange r = DrawnIndices(item);
    glDrawElements(GL_TRIANGLES, GLsizei(r.count), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(r.first * sizeof(uint32_t)));
}

// Normals need the inverse transpose to stay perpendicular under uneven scale: a scale of (2, 1,
// 1) halves a normal's x instead of doubling it. The results are not unit length.
void NormalMatrix(const Matrix4& m, float out[9]) {
    Matrix4 inv = InverseAffine(m);
    // Transpose of the inverse's 3x3, column-major.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out[c * 3 + r] = inv.m[r * 4 + c];
}

GLenum WrapOf(Sampler::Wrap w) {
    switch (w) {
    case Sampler::Wrap::MirroredRepeat:
        return GL_MIRRORED_REPEAT;
    case Sampler::Wrap::ClampToEdge:
        return GL_CLAMP_TO_EDGE;
    default:
        return GL_REPEAT;
    }
}

GLenum FilterOf(Sampler::Filter f) {
    switch (f) {
    case Sampler::Filter::Nearest:
        return GL_NEAREST;
    case Sampler::Filter::Linear:
        return GL_LINEAR;
    case Sampler::Filter::NearestMipmapNearest:
        return GL_NEAREST_MIPMAP_NEAREST;
    case Sampler::Filter::LinearMipmapNearest:
        return GL_LINEAR_MIPMAP_NEAREST;
    case Sampler::Filter::NearestMipmapLinear:
        return GL_NEAREST_MIPMAP_LINEAR;
    default:
        return GL_LINEAR_MIPMAP_LINEAR;
    }
}

// Two rows of KHR_texture_transform's T * R * S, then which UV set the map reads.
void UvRows(const TextureRef& t, float rows[6], float& set) {
    // Each row gives one coordinate as row[0] * u + row[1] * v + row[2]. With a scale of 2, an
    // offset of 0.5 in u and no rotation the first row is (2, 0, 0.5), which takes u = 0.25 to 1.
    // Any texCoord other than 1 reads the first UV set.
    const UvTransform& x = t.transform;
    float c = std::cos(x.rotation), s = std::sin(x.rotation);
    float r[6] = {c * x.scale[0],  s * x.scale[1], x.offset[0],
                  -s * x.scale[0], c * x.scale[1], x.offset[1]};
    std::memcpy(rows, r, sizeof r);
    set = t.texCoord == 1 ? 1.0f : 0.0f;
}

// Skinning and morphing need both sides: the draw must bring joints or weights, and the geometry
// must have the matching data, or the item is drawn rigid. Map bits are set for lit materials
// only, because BindMaps returns before binding those maps for an unlit one. The mask bit holds
// for both, and so BindMaps sets the cutoff before that return.
unsigned FeaturesOf(const DrawItem& item, bool colors, const GpuDeformer& d) {
    const SurfaceMaterial& m = item.material;
    unsigned f = (m.lit ? kLit : 0u) | (m.keyed ? kKeyed : 0u) | (colors ? kVertexColor : 0u);
    f |= item.deform.jointCount && d.Skinned() ? kSkin : 0u;
    f |= item.deform.weightCount && d.Morphed() ? kMorph : 0u;
    if (const PbrMaterial* s = m.surface) {
        if (s->alpha == PbrMaterial::Alpha::Mask)
            f |= kMask;
        if (m.lit) {
            f |= s->metallicRoughnessTexture.Present() ? kMetalMap : 0u;
            f |= s->normalTexture.Present() ? kNormalMap : 0u;
            f |= s->occlusionTexture.Present() ? kOcclusionMap : 0u;
            f |= s->emissiveTexture.Present() ? kEmissiveMap : 0u;
        }
    }
    return f;
}

} // namespace

// The picture fills the frame at its own aspect: the part that does not fit is cut off evenly.
void FillCrop(const PixelImage& picture, ScreenQuad& q) {
    // Takes the larger of the two scales, so that neither side falls short. A 1600x900 picture in
    // an 800x600 frame has scales 0.5 and 0.667; at 0.667 it is 1067 wide, u spans 0.75 of it, and
    // the quad reads u from 0.125 to 0.875 with v from 0 to 1. The rectangle is taken to start at
    // (0, 0), and the picture's sides must not be zero.
    float scale = std::max(q.x1 / float(picture.width), q.y1 / float(picture.height));
    float u = q.x1 / (float(picture.width) * scale);
    float v = q.y1 / (float(picture.height) * scale);
    q.u0 = 0.5f - 0.5f * u;
    q.u1 = 0.5f + 0.5f * u;
    q.v0 = 0.5f - 0.5f * v;
    q.v1 = 0.5f + 0.5f * v;
}

GlesBackend::GlesBackend(GlContext& c, ModelLibrary& m, int wanted) : context(c), models(m) {
    context.MakeCurrent();
    GLint most = 0;
    // The driver's limit caps the request: 8 wanted where 4 are supported gives 4. At 0 no
    // multisampled framebuffer is made and Target falls back to the context's own.
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    // A context drawing on screen multisamples its own framebuffer.
    samples = context.Onscreen() ? 0 : std::min(wanted, int(most));
    if (samples > 0)
        MakeFramebuffer();
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Has to come before Use(0) below: Compile writes the number of environment levels into each
    // program it builds.
    MakeEnvironment();
    deformer.Create();
    // What a geometry without the stream reads: white, no second UV set, a tangent along +u.
    glVertexAttrib4f(3, 0, 0, 0, 1);
    glVertexAttrib4f(4, 1, 0, 0, 1);
    glVertexAttrib4f(5, 1, 1, 1, 1);
    Use(0); // the plain variant compiles now, so a broken driver shows at once
}

// ForgetModels goes first because it also makes the context current, which the deletions after it
// depend on.
GlesBackend::~GlesBackend() {
    ForgetModels();
    for (auto& [key, t] : pixelTextures)
        glDeleteTextures(1, &t.id);
    for (auto& [key, t] : videoTextures)
        glDeleteTextures(1, &t.id);
    for (const Program& p : programs)
        if (p.id)
            glDeleteProgram(p.id);
    for (auto& [key, s] : samplers)
        glDeleteSamplers(1, &s);
    glDeleteTextures(1, &whiteTexture);
    glDeleteTextures(1, &environment);
    for (ShadowMap& m : shadowMaps) {
        glDeleteFramebuffers(1, &m.framebuffer);
        glDeleteTextures(1, &m.texture);
    }
    deformer.Destroy();
    if (msaaFramebuffer) {
        glDeleteFramebuffers(1, &msaaFramebuffer);
        GLuint rb[2] = {msaaColor, msaaDepth};
        glDeleteRenderbuffers(2, rb);
    }
}

// Colour and depth must have the same number of samples or the framebuffer is incomplete. Size and
// colour format match the context's framebuffer, as the resolving blit at the end of Draw
// requires.
void GlesBackend::MakeFramebuffer() {
    int w = context.Width(), h = context.Height();
    GLuint rb[2];
    glGenRenderbuffers(2, rb);
    msaaColor = rb[0];
    msaaDepth = rb[1];
    glBindRenderbuffer(GL_RENDERBUFFER, msaaColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &msaaFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("the multisampled framebuffer is incomplete");
}

void GlesBackend::MakeEnvironment() {
    EnvironmentMap map = PrefilterEnvironment(NeutralRoom{}, kEnvironmentSize, kEnvironmentSamples);
    environmentLevels = map.levels;
    glGenTextures(1, &environment);
    glBindTexture(GL_TEXTURE_CUBE_MAP, environment);
    glTexStorage2D(GL_TEXTURE_CUBE_MAP, map.levels, GL_RGBA16F, map.size, map.size);
    std::vector<float> rgba;
    // The side halves with each level: 16, 8, 4 and so on. A level's texels hold its six faces one
    // after another as RGB, so on the level of side 8, texel 5 of face 2 is texel 2 * 64 + 5 = 133
    // and starts at float 399. Each is widened to RGBA with an alpha of 1 to suit the upload
    // format.
    for (int level = 0, side = map.size; level < map.levels; ++level, side /= 2) {
        const std::vector<float>& rgb = map.texels[size_t(level)];
        size_t n = size_t(side * side);
        for (int face = 0; face < 6; ++face) {
            rgba.assign(n * 4, 1.0f);
            for (size_t i = 0; i < n; ++i)
                std::memcpy(&rgba[i * 4], &rgb[(size_t(face) * n + i) * 3], 3 * sizeof(float));
            glTexSubImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), level, 0, 0, side, side,
                            GL_RGBA, GL_FLOAT, rgba.data());
        }
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

// Drops everything that is keyed by the address of model data. A later model may be allocated at
// an old address and would otherwise be drawn with the old one's buffers. Sprite images share the
// textures map, so they go too and are uploaded again at their next use; pixel and video pictures
// have keys of their own and stay.
void GlesBackend::ForgetModels() {
    context.MakeCurrent();
    for (auto& [key, g] : geometries) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(4, g.buffers);
        FreeDeformer(g.deformer);
    }
    for (auto* list : {&textures, &dataTextures})
        for (auto& [key, t] : *list)
            glDeleteTextures(1, &t.id);
    geometries.clear();
    textures.clear();
    dataTextures.clear();
}

// Builds one variant and leaves its program in use, which Use relies on when it records the
// current program. The deformer's source goes into the vertex stage only.
void GlesBackend::Compile(Program& p, unsigned features) {
    std::string defines = ShaderDefines(features);
    GLuint vs = CompileShader(GL_VERTEX_SHADER, defines + kDeformerShader, kVertexShader);
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, defines, kFragmentShader);
    p.id = glCreateProgram();
    glAttachShader(p.id, vs);
    glAttachShader(p.id, fs);
    glLinkProgram(p.id);
    // The shaders are only marked here, as they are still attached; they go when the program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok)
        throw std::runtime_error("shader program does not link");
    // A uniform that a variant does not have gets location -1, which glUniform calls ignore. That
    // is why one list of names serves every variant.
    auto at = [&](const char* name) { return glGetUniformLocation(p.id, name); };
    p.clipFromLocal = at("uClipFromLocal");
    p.cameraFromLocal = at("uCameraFromLocal");
    p.normalToCamera = at("uNormalToCamera");
    p.uvRect = at("uUvRect");
    p.uvCross = at("uUvCross");
    p.uvSet = at("uUvSet");
    p.color = at("uColor");
    p.keyColor = at("uKeyColor");
    p.keyParams = at("uKeyParams");
    p.lightColor = at("uLightColor");
    p.skyColor = at("uSkyColor");
    p.groundColor = at("uGroundColor");
    p.environmentScale = at("uEnvironmentScale");
    p.metalRough = at("uMetalRough");
    p.emissive = at("uEmissive");
    p.uvRows = at("uUvRows");
    p.uvSets = at("uUvSets");
    p.normalScale = at("uNormalScale");
    p.occlusionStrength = at("uOcclusionStrength");
    p.alphaCutoff = at("uAlphaCutoff");
    p.planeFromLocal = at("uPlaneFromLocal");
    p.fade = at("uFade");
    p.shadow = at("uShadow");
    p.deformer = DeformerState::Find(p.id);
    // Uniform values belong to the program, so those that never change are written once, here.
    // glUniform writes to the program in use, hence the glUseProgram first. The environment's
    // value is the index of its last level, one less than the count.
    glUseProgram(p.id);
    glUniform1i(at("uTexture"), kBaseUnit);
    glUniform1i(at("uMetalRoughMap"), kMetalUnit);
    glUniform1i(at("uNormalMap"), kNormalUnit);
    glUniform1i(at("uOcclusionMap"), kOcclusionUnit);
    glUniform1i(at("uEmissiveMap"), kEmissiveUnit);
    glUniform1i(at("uEnvironment"), kSkyUnit);
    glUniform1f(at("uEnvironmentLods"), float(environmentLevels - 1));
    Vector3 l = NeutralRoom{}.toLight;
    glUniform3f(at("uLightDir"), l.x, l.y, l.z);
}

// Compiles a variant at its first use and otherwise switches only when the program differs. The
// tracker is a signed int so that Draw can set it to -1, which matches no mask and forces the next
// switch.
const GlesBackend::Program& GlesBackend::Use(unsigned features) {
    Program& p = programs[features];
    if (!p.id) {
        Compile(p, features);
        current = int(features);
    } else if (current != int(features)) {
        glUseProgram(p.id);
        current = int(features);
    }
    return p;
}

// Runs at most once per program and frame, since the values stay in the program until they are
// overwritten; p must be the program in use. Only the direct light is multiplied by the tint here.
// Sky and ground go out as they are, next to the same factor as the environment's scale: a tint of
// (1, 0.5, 1) at scale 2 gives (2, 1, 2).
void GlesBackend::SetLight(Program& p, const FrameLight& light) {
    if (p.lightFrame == frame)
        return;
    p.lightFrame = frame;
    NeutralRoom room;
    Vector3 t = light.tint * light.scale;
    auto scaled = [&](Vector3 c) { return Vector3{c.x * t.x, c.y * t.y, c.z * t.z}; };
    Vector3 l = scaled(room.light);
    glUniform3f(p.lightColor, l.x, l.y, l.z);
    glUniform3f(p.skyColor, room.sky.x, room.sky.y, room.sky.z);
    glUniform3f(p.groundColor, room.ground.x, room.ground.y, room.ground.z);
    glUniform3f(p.environmentScale, t.x, t.y, t.z);
}

// Uploads a geometry the first time it is asked for, keyed by its address; later changes to its
// vertices or indices would not be noticed. The vertex array is unbound on the way out, so callers
// bind it themselves before drawing.
const GlesBackend::GpuGeometry& GlesBackend::GeometryFor(const ModelData& model, int index) {
    const render::Geometry& g = model.geometries[size_t(index)];
    auto [it, added] = geometries.try_emplace(&g);
    if (!added)
        return it->second;
    GpuGeometry& gpu = it->second;
    glGenVertexArrays(1, &gpu.vao);
    glBindVertexArray(gpu.vao);
    glGenBuffers(4, gpu.buffers);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.vertices.size() * sizeof(Vertex)), g.vertices.data(),
                 GL_STATIC_DRAW);
    // The coarser levels follow the full list in the same buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.buffers[1]);
    // Storage for both lists is allocated empty and then filled in two parts: with 300 full
    // indices the coarser levels begin at byte 1200. The element buffer was bound while the vertex
    // array was, so the vertex array remembers it.
    size_t full = g.indices.size() * sizeof(uint32_t);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 GLsizeiptr(full + g.coarseIndices.size() * sizeof(uint32_t)), nullptr,
                 GL_STATIC_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(full), g.indices.data());
    if (!g.coarseIndices.empty())
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(full),
                        GLsizeiptr(g.coarseIndices.size() * sizeof(uint32_t)),
                        g.coarseIndices.data());
    auto attribute = [](GLuint at, int n, size_t stride, size_t offset) {
        glEnableVertexAttribArray(at);
        glVertexAttribPointer(at, n, GL_FLOAT, GL_FALSE, GLsizei(stride),
                              reinterpret_cast<void*>(offset));
    };
    attribute(0, 3, sizeof(Vertex), offsetof(Vertex, px));
    attribute(1, 3, sizeof(Vertex), offsetof(Vertex, nx));
    attribute(2, 2, sizeof(Vertex), offsetof(Vertex, u));
    // The other streams share one buffer, one after another.
    size_t n = g.vertices.size();
    // An optional stream counts only if it has an entry for each vertex; otherwise its attribute
    // array stays off and the shader reads the constant set in the constructor.
    bool uv1 = g.uv1.size() == n * 2, tangents = g.tangents.size() == n * 4;
    gpu.colors = g.colors.size() == n;
    // Counted in floats. 100 vertices with a second UV set and colours but no tangents need 200 +
    // 400 = 600 floats, 2400 bytes, with the UVs at byte 0 and the colours at byte 800. The
    // offsets follow from the order of the stream calls below.
    size_t bytes = (uv1 ? n * 2 : 0) + (tangents ? n * 4 : 0) + (gpu.colors ? n * 4 : 0);
    if (bytes) {
        glBindBuffer(GL_ARRAY_BUFFER, gpu.buffers[2]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes * sizeof(float)), nullptr, GL_STATIC_DRAW);
        size_t at = 0;
        auto stream = [&](GLuint location, int width, const void* data) {
            size_t size = n * size_t(width) * sizeof(float);
            glBufferSubData(GL_ARRAY_BUFFER, GLintptr(at), GLsizeiptr(size), data);
            attribute(location, width, size_t(width) * sizeof(float), at);
            at += size;
        };
        if (uv1)
            stream(3, 2, g.uv1.data());
        if (tangents)
            stream(4, 4, g.tangents.data());
        if (gpu.colors)
            stream(5, 4, g.colors.data());
    }
    UploadDeformer(g, gpu.deformer);
    // Left bound, this vertex array would take on the next element buffer that is bound.
    glBindVertexArray(0);
    // The full list's length, for the quads drawn whole; DrawTriangles takes its range from the
    // item instead.
    gpu.count = int(g.indices.size());
    return gpu;
}

// Binds on whichever unit is active. The mipmaps flag matters only when the texture is created, so
// a texture must be asked for with the same flag each time.
void GlesBackend::BindTexture(GpuTexture& t, bool mipmaps) {
    if (!t.id) {
        glGenTextures(1, &t.id);
        glBindTexture(GL_TEXTURE_2D, t.id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    } else {
        glBindTexture(GL_TEXTURE_2D, t.id);
    }
}

// Pixels of the same size are replaced in place; another size, or a new texture whose recorded
// size is still 0x0, gets new storage. The srgb flag is read only in that second case, so a cache
// entry has to keep to one colour space. Mipmaps are rebuilt after either path, as the smaller
// levels would still show the old picture.
GlesBackend::GpuTexture& GlesBackend::Upload(GpuTexture& t, int width, int height,
                                             const uint8_t* rgba, bool mipmaps, bool srgb) {
    BindTexture(t, mipmaps);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (t.width == width && t.height == height) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, width, height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, rgba);
        t.width = width;
        t.height = height;
    }
    if (mipmaps)
        glGenerateMipmap(GL_TEXTURE_2D);
    return t;
}

// Finds the GL texture for a source, uploading when needed, and returns 0 when there is nothing to
// show. A source with several parts set is resolved in a fixed order: video, pixels, model image,
// sprite. Videos and pixels are stamped with the current frame, which keeps them past
// ForgetUnused, and are uploaded again only when their serial or version changes: a film that
// stays on one serial for three frames is uploaded once. An upload leaves its texture bound on the
// active unit.
unsigned GlesBackend::Texture(const TextureSource& s) {
    if (s.video) {
        GpuTexture& t = videoTextures[s.videoKey];
        t.used = frame;
        if (!t.id || t.version != s.video->serial) {
            if (s.video->rgba)
                Upload(t, s.video->width, s.video->height, s.video->rgba, false, true);
            else
                UploadPageElement(t, s.video->width, s.video->height, s.video->pageElement);
            t.version = s.video->serial;
        }
        return t.id;
    }
    if (s.pixels) {
        if ((!s.pixels->rgba && !s.pixels->pageElement) || s.pixels->width <= 0 ||
            s.pixels->height <= 0)
            return 0;
        GpuTexture& t = pixelTextures[s.pixels->key];
        t.used = frame;
        if (!t.id || t.version != s.pixels->version) {
            if (s.pixels->rgba)
                Upload(t, s.pixels->width, s.pixels->height, s.pixels->rgba, false, true);
            else
                UploadPageElement(t, s.pixels->width, s.pixels->height, s.pixels->pageElement);
            t.version = s.pixels->version;
        }
        return t.id;
    }
    if (s.model && s.image >= 0)
        return ModelTexture(*s.model, s.image, true);
    const ImageData* image = s.sprite ? models.Image(*s.sprite) : nullptr;
    if (!image)
        return 0;
    // Keyed by the image's address and uploaded once; its pixels are taken as fixed from then on.
    auto [it, added] = textures.try_emplace(image);
    if (added)
        Upload(it->second, image->width, image->height, image->rgba.data(), true, true);
    return it->second.id;
}

// A film's picture that stays in the page's element goes from there into the texture, with no
// readback into the module's memory on the way.
void GlesBackend::UploadPageElement(GpuTexture& t, int width, int height, int element) {
    // Worked out before BindTexture, which would give a new texture its id. The recorded size
    // changes only when the host really wrote a picture, so it keeps describing the texture's
    // storage.
    bool sameSize = t.id && t.width == width && t.height == height;
    BindTexture(t, false);
    if (context.UploadPageElement(element, GL_SRGB8_ALPHA8, width, height, sameSize)) {
        t.width = width;
        t.height = height;
    }
}

// Colour maps are decoded from sRGB when sampled, while roughness, normals and occlusion are plain
// numbers that must not be. The two kinds live in separate caches, so an image used both ways
// becomes two textures. Returns 0 for an index out of range or an empty image.
unsigned GlesBackend::ModelTexture(const ModelData& model, int index, bool srgb) {
    if (index < 0 || size_t(index) >= model.images.size())
        return 0;
    const ImageData& image = model.images[size_t(index)];
    if (image.width <= 0 || image.rgba.empty())
        return 0;
    auto [it, added] = (srgb ? textures : dataTextures).try_emplace(&image);
    if (added)
        Upload(it->second, image.width, image.height, image.rgba.data(), true, srgb);
    return it->second.id;
}

unsigned GlesBackend::SamplerFor(const Sampler& s) {
    // Packs the four settings into one number: two bits for each wrap mode, four for the
    // magnifying filter, the rest for the minifying one. Values 1, 2, 1 and 5 give 1 + 8 + 16 +
    // 1280 = 1305. A wrap value above 3 or a magnifying filter above 15 would run into its
    // neighbour's bits.
    unsigned key =
        unsigned(s.wrapS) | unsigned(s.wrapT) << 2 | unsigned(s.mag) << 4 | unsigned(s.min) << 8;
    auto [it, added] = samplers.try_emplace(key);
    if (added) {
        glGenSamplers(1, &it->second);
        GLuint id = it->second;
        glSamplerParameteri(id, GL_TEXTURE_WRAP_S, GLint(WrapOf(s.wrapS)));
        glSamplerParameteri(id, GL_TEXTURE_WRAP_T, GLint(WrapOf(s.wrapT)));
        // A magnified texel has no smaller level to read.
        GLenum mag = s.mag == Sampler::Filter::Nearest ? GL_NEAREST : GL_LINEAR;
        glSamplerParameteri(id, GL_TEXTURE_MAG_FILTER, GLint(mag));
        glSamplerParameteri(id, GL_TEXTURE_MIN_FILTER, GLint(FilterOf(s.min)));
    }
    return it->second;
}

unsigned GlesBackend::Target() const {
    return msaaFramebuffer ? msaaFramebuffer : context.Framebuffer();
}

// A camera picture of the frame's own size is copied into the framebuffer, not drawn: on a
// software rasterizer a full-screen textured quad costs more than all the models. A
// multisampled frame cannot be written so; it draws the picture.
bool GlesBackend::WriteBackground(const TextureSource& background) {
    // False tells Draw to clear the colour and draw the picture as a quad. The sizes must match
    // exactly, because the copy cannot scale and the texture's storage is fixed.
    const PixelImage* p = background.pixels;
    if (msaaFramebuffer || !context.ColorTexture() || !p || !p->rgba ||
        p->width != context.Width() || p->height != context.Height())
        return false;
    glBindTexture(GL_TEXTURE_2D, context.ColorTexture());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p->width, p->height, GL_RGBA, GL_UNSIGNED_BYTE,
                    p->rgba);
    glBindTexture(GL_TEXTURE_2D, whiteTexture); // never sample the frame being drawn
    return true;
}

void GlesBackend::Draw(const FramePlan& plan) {
    context.MakeCurrent();
    // Advanced before anything is drawn: Texture stamps pictures with this number and SetLight
    // compares against it. With the program tracker at -1, the first Use binds its program
    // whatever was bound between frames.
    ++frame;
    current = -1;
    DrawShadowMaps(plan);
    glBindFramebuffer(GL_FRAMEBUFFER, Target());
    glViewport(0, 0, context.Width(), context.Height());
    glClearColor(plan.backdrop.r, plan.backdrop.g, plan.backdrop.b, plan.backdrop.a);
    glClearDepthf(1);
    // glClear obeys the depth and colour masks, so both are opened first.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    bool written = WriteBackground(plan.background);
    // The background is already in the colour buffer if it was copied, and clearing colour would
    // wipe it.
    glClear(written ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFrontFace(context.Onscreen() ? GL_CCW : GL_CW);
    glDisable(GL_CULL_FACE);
    culling = 0;
    current = -1;
    // Alpha has factors of its own so that coverage adds up: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 =
    // 0.75, where the colour's factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Bound once for the whole frame, as nothing else uses this unit. Unit 0 is made active again
    // because the code below binds textures without choosing a unit.
    glActiveTexture(GL_TEXTURE0 + kSkyUnit);
    glBindTexture(GL_TEXTURE_CUBE_MAP, environment);
    glActiveTexture(GL_TEXTURE0);

    // Blending only where something can be see-through: it reads the framebuffer for every pixel.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    if (unsigned tex = written ? 0 : Texture(plan.background)) {
        ScreenQuad full;
        full.x1 = float(context.Width());
        full.y1 = float(context.Height());
        if (const PixelImage* p = plan.background.pixels)
            FillCrop(*p, full);
        DrawScreenQuad(full, tex);
    }
    indicesDrawn = 0;
    // With 10,000 indices in the plan, DrawItems flushes once, after the item that brings the
    // count to 5,000 or more. Shadow casters and screen quads are not counted.
    flushAt = IndicesIn(plan) / 2;
    glEnable(GL_BLEND);
    // With the depth test off GL writes no depth either, so pages cover one another in list order
    // and leave nothing in the depth buffer to hide later items.
    DrawItems(plan, plan.pages);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    // An opaque surface leaves the frame's alpha as the picture behind it had it.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    DrawItems(plan, plan.opaque);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    // From here on surfaces are tested against the opaque ones but write no depth, so they do not
    // hide one another and the order of the lists decides how they mix. Shadows come first, which
    // puts see-through items on top of them.
    glDepthMask(GL_FALSE);
    DrawShadows(plan);
    DrawItems(plan, plan.blended);
    DrawItems(plan, plan.sprites);
    glDisable(GL_DEPTH_TEST);
    if (plan.screen)
        for (const ScreenQuad& q : *plan.screen) {
            TextureSource s;
            s.sprite = q.sprite;
            s.pixels = q.pixels;
            unsigned tex = Texture(s);
            // A quad that names a picture which cannot be had is skipped; drawn with the white
            // texture it would show as a solid block. A quad that names none is a plain coloured
            // rectangle and is drawn.
            if ((q.sprite || q.pixels) && !tex)
                continue;
            DrawScreenQuad(q, tex);
        }
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    Cull(0);
    if (msaaFramebuffer) {
        int w = context.Width(), h = context.Height();
        // Resolves the samples into the context's framebuffer, where ReadPixels looks. Both
        // rectangles have to be identical for a multisampled source. Depth is not copied, as
        // nothing reads it after the frame.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, context.Framebuffer());
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, context.Framebuffer());
    }
    // Runs last, when every picture drawn this frame has its stamp.
    ForgetUnused(pixelTextures);
    ForgetUnused(videoTextures);
}

// The pictures of texts and films no longer drawn go with them: their keys never come back.
template <class Map> void GlesBackend::ForgetUnused(Map& pictures) {
    // The predicate frees the GL texture along with the entry. A picture left out for a single
    // frame is therefore uploaded anew when it comes back.
    std::erase_if(pictures, [&](auto& entry) {
        if (entry.second.used == frame)
            return false;
        glDeleteTextures(1, &entry.second.id);
        return true;
    });
}

// Positive hides back faces, negative hides front faces, 0 hides none. Only what differs is sent:
// going from 1 to -1 changes the face but does not enable culling again. GL's state and the
// tracker must agree, so code that disables culling directly also sets the tracker to 0.
void GlesBackend::Cull(int faces) {
    if (faces == culling)
        return;
    if (faces == 0)
        glDisable(GL_CULL_FACE);
    else {
        if (culling == 0)
            glEnable(GL_CULL_FACE);
        glCullFace(faces > 0 ? GL_BACK : GL_FRONT);
    }
    culling = faces;
}

void GlesBackend::DrawItems(const FramePlan& plan, const std::vector<DrawItem>& items) {
    for (const DrawItem& item : items) {
        DrawOne(plan, item);
        indicesDrawn += IndexCount(item);
        if (indicesDrawn >= flushAt) {
            // A software rasterizer starts on what it has while the rest is still being set up.
            glFlush();
            flushAt = SIZE_MAX;
        }
    }
}

// Has to cover the same lists that Draw passes to DrawItems and count them the same way, or the
// flush would not fall at the halfway point.
size_t GlesBackend::IndicesIn(const FramePlan& plan) {
    size_t n = 0;
    for (const auto* list : {&plan.pages, &plan.opaque, &plan.blended, &plan.sprites})
        for (const DrawItem& item : *list)
            n += IndexCount(item);
    return n;
}

// Geometry and base texture are fetched first, because their uploads change bindings. The program
// must be in use before the first uniform is written, since glUniform has no program argument. The
// slot is taken as a non-const reference because SetLight records the frame in it.
void GlesBackend::DrawOne(const FramePlan& plan, const DrawItem& item) {
    const GpuGeometry& g = GeometryFor(*item.model, item.geometry);
    unsigned tex = Texture(item.texture);
    const SurfaceMaterial& m = item.material;
    unsigned features = FeaturesOf(item, g.colors, g.deformer);
    Program& p = programs[features];
    Use(features);
    BindDeformer(plan, item, g, p, features);
    Cull(item.cull);
    Matrix4 clip = plan.clipFromCamera * item.cameraFromLocal;
    if (!context.Onscreen())
        RowsTopFirst(clip);
    glUniformMatrix4fv(p.clipFromLocal, 1, GL_FALSE, clip.m);
    if (m.lit) {
        float normal[9];
        NormalMatrix(item.cameraFromLocal, normal);
        glUniformMatrix4fv(p.cameraFromLocal, 1, GL_FALSE, item.cameraFromLocal.m);
        glUniformMatrix3fv(p.normalToCamera, 1, GL_FALSE, normal);
        SetLight(p, plan.light);
    }
    SetUnlitUv(p, item);
    glUniform4f(p.color, m.color.r, m.color.g, m.color.b, m.color.a);
    if (m.keyed) {
        glUniform4f(p.keyColor, m.keyColor.r, m.keyColor.g, m.keyColor.b, 1);
        glUniform2f(p.keyParams, m.keyThreshold, m.keySmoothing);
    }
    BindMaps(p, item);
    // After the maps: uploading one binds it on unit 0.
    glBindTexture(GL_TEXTURE_2D, tex ? tex : whiteTexture);
    glBindVertexArray(g.vao);
    DrawTriangles(item);
}

// Lit draws place each map in the fragment stage; an unlit one's single map is placed here, with
// its file's texture transform and UV set.
void GlesBackend::SetUnlitUv(const Program& p, const DrawItem& item) {
    // Starts from the identity, which stays for lit draws and for pictures that do not come from
    // the model, where the file's transform does not apply. uRect takes offset then scale, the
    // cross terms go separately: a scale of 2 with a u offset of 0.25 gives (0.25, 0, 2, 2) and
    // (0, 0).
    const PbrMaterial* s = item.material.surface;
    float rows[6] = {1, 0, 0, 0, 1, 0}, set = 0;
    if (!item.material.lit && s && item.texture.model)
        UvRows(s->baseColorTexture, rows, set);
    glUniform4f(p.uvRect, rows[2], rows[5], rows[0], rows[4]);
    glUniform2f(p.uvCross, rows[1], rows[3]);
    glUniform1f(p.uvSet, set);
}

// The material's own maps, samplers and factors; a plain surface is matte, opaque, untextured.
void GlesBackend::BindMaps(const Program& p, const DrawItem& item) {
    const PbrMaterial* s = item.material.surface;
    const bool fromModel = item.texture.model != nullptr;
    // Sampler 0 makes the texture's own parameters count again; otherwise the sampler of the
    // previous draw would still override them.
    glBindSampler(kBaseUnit, s && fromModel ? SamplerFor(s->baseColorTexture.sampler) : 0);
    if (s && s->alpha == PbrMaterial::Alpha::Mask)
        glUniform1f(p.alphaCutoff, s->alphaCutoff);
    if (!item.material.lit)
        return;
    if (!s) {
        // Metalness 0 and roughness 0.7. The uniforms keep the last material's values, so all of
        // them are written here, including identity rows for the five maps.
        glUniform2f(p.metalRough, 0, 0.7f);
        glUniform3f(p.emissive, 0, 0, 0);
        static const float kIdentity[30] = {1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0,
                                            0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0};
        static const float kFirstSet[5] = {};
        glUniform3fv(p.uvRows, 10, kIdentity);
        glUniform1fv(p.uvSets, 5, kFirstSet);
        return;
    }
    glUniform2f(p.metalRough, s->metallic, s->roughness);
    glUniform3f(p.emissive, s->emissive.x, s->emissive.y, s->emissive.z);
    // Six floats a map, sent as ten vec3. The order of this list is the order of the uniform
    // arrays: the base colour comes last, at float 24 and set 4.
    float rows[30], sets[5];
    const TextureRef* maps[5] = {&s->metallicRoughnessTexture, &s->normalTexture,
                                 &s->occlusionTexture, &s->emissiveTexture, &s->baseColorTexture};
    for (int i = 0; i < 5; ++i)
        UvRows(*maps[i], rows + 6 * i, sets[i]);
    if (!fromModel) // a video or book image in place of the base colour map: as it is
        UvRows(TextureRef{}, rows + 24, sets[4]);
    glUniform3fv(p.uvRows, 10, rows);
    glUniform1fv(p.uvSets, 5, sets);
    struct Map {
        Unit unit;
        const TextureRef& ref;
        bool srgb;
    };
    // The base colour map is missing here because DrawOne binds it itself, after this method. Only
    // the emissive map among these holds colours, hence its sRGB flag.
    const Map bound[] = {{kMetalUnit, s->metallicRoughnessTexture, false},
                         {kNormalUnit, s->normalTexture, false},
                         {kOcclusionUnit, s->occlusionTexture, false},
                         {kEmissiveUnit, s->emissiveTexture, true}};
    for (const Map& map : bound) {
        if (!map.ref.Present())
            continue;
        unsigned id = ModelTexture(*item.model, map.ref.image, map.srgb);
        glActiveTexture(GL_TEXTURE0 + map.unit);
        glBindTexture(GL_TEXTURE_2D, id ? id : whiteTexture);
        glBindSampler(map.unit, SamplerFor(map.ref.sampler));
    }
    // DrawOne binds the base texture next and expects unit 0 to be active.
    glActiveTexture(GL_TEXTURE0);
    if (s->normalTexture.Present())
        glUniform1f(p.normalScale, s->normalScale);
    if (s->occlusionTexture.Present())
        glUniform1f(p.occlusionStrength, s->occlusionStrength);
}

void GlesBackend::DrawScreenQuad(const ScreenQuad& q, unsigned tex) {
    const GpuGeometry& g = GeometryFor(models.Quad(), 0);
    float w = float(context.Width()), h = float(context.Height());
    // The quad's (x, z) in -0.5..0.5 onto the rectangle, its top edge (+z) at y0, rows top first.
    Matrix4 clip;
    for (float& v : clip.m)
        v = 0;
    // Pixels to clip space. In a frame 800 wide, x0 = 200 and x1 = 600 give a scale of 1 and an
    // offset of 0, so the quad spans -0.5 to 0.5. In y the top edge comes out at 2 * y0 / h - 1,
    // so y0 = 0 lands on -1, the framebuffer's first row.
    clip.m[0] = 2 * (q.x1 - q.x0) / w;
    clip.m[12] = 2 * (q.x0 + 0.5f * (q.x1 - q.x0)) / w - 1;
    clip.m[9] = -2 * (q.y1 - q.y0) / h;
    clip.m[13] = 2 * (q.y0 + 0.5f * (q.y1 - q.y0)) / h - 1;
    clip.m[15] = 1;
    if (context.Onscreen()) // the screen's rows run up: turned over once more
        RowsTopFirst(clip);
    const Program& p = Use(0);
    Cull(0);
    glUniformMatrix4fv(p.clipFromLocal, 1, GL_FALSE, clip.m);
    glUniform4f(p.uvRect, q.u0, q.v0, q.u1 - q.u0, q.v1 - q.v0);
    glUniform2f(p.uvCross, 0, 0); // a model drawn unlit may have set them in this program
    glUniform1f(p.uvSet, 0);
    // Authored colours are sRGB; the shader works in linear light and encodes at the end.
    Color c = LinearFromSrgb(q.color);
    glUniform4f(p.color, c.r, c.g, c.b, c.a);
    glBindTexture(GL_TEXTURE_2D, tex ? tex : whiteTexture);
    glBindSampler(kBaseUnit, 0);
    glBindVertexArray(g.vao);
    glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
}

void GlesBackend::BindDeformer(const FramePlan& plan, const DrawItem& item, const GpuGeometry& g,
                               const Program& p, unsigned features) {
    if (!(features & (kSkin | kMorph)))
        return;
    const DrawDeform& d = item.deform;
    // Start and count select this item's part of the plan's shared arrays. With a count of 0 null
    // is passed instead, since the array may be empty and have no element to point to.
    deformer.Bind(p.deformer, g.deformer, d.jointCount ? &plan.joints[d.jointStart] : nullptr,
                  d.jointCount, d.weightCount ? &plan.morphWeights[d.weightStart] : nullptr,
                  d.weightCount, kJointUnit);
}

// Each page's casters seen from straight above, into a small map of how close to the page they
// come; mipmapped, so that the page reads it blurred.
void GlesBackend::DrawShadowMaps(const FramePlan& plan) {
    if (plan.shadowPlanes.empty())
        return;
    // Runs before Draw has set its own state, so everything it depends on is set here. Without
    // depth, the order of casters must not matter: the MAX equation keeps the largest value
    // written to each texel.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    culling = 0;
    glEnable(GL_BLEND);
    glBlendEquation(GL_MAX);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    glClearColor(0, 0, 0, 0);
    for (size_t i = 0; i < plan.shadowPlanes.size(); ++i) {
        const ShadowPlane& plane = plan.shadowPlanes[i];
        // An empty rectangle means the page has no map this frame; DrawShadows skips the same
        // pages. The index still advances, because items name their page by its place in this
        // list.
        if (plane.x1 <= plane.x0)
            continue;
        ShadowMap& map = shadowMaps[i];
        if (!map.texture) {
            glGenTextures(1, &map.texture);
            glBindTexture(GL_TEXTURE_2D, map.texture);
            glTexStorage2D(GL_TEXTURE_2D, kShadowMapLevels, GL_RGBA8, kShadowMapSize,
                           kShadowMapSize);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glGenFramebuffers(1, &map.framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, map.framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, map.texture,
                                   0);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, map.framebuffer);
        glClear(GL_COLOR_BUFFER_BIT);
        // The page's rectangle onto the whole map: x across, z up.
        Matrix4 clip;
        for (float& v : clip.m)
            v = 0;
        // For x0 = -1 and x1 = 3 the scale is 0.5 and the offset -0.5, so the page's edges land on
        // -1 and 1. The plane's z drives clip y and its height does not enter at all, which is
        // what makes this a view from straight above.
        clip.m[0] = 2 / (plane.x1 - plane.x0);
        clip.m[12] = -2 * plane.x0 / (plane.x1 - plane.x0) - 1;
        clip.m[9] = 2 / (plane.z1 - plane.z0);
        clip.m[13] = -2 * plane.z0 / (plane.z1 - plane.z0) - 1;
        clip.m[15] = 1;
        // Items carry camera-space matrices; this brings them back into the page's own space.
        Matrix4 planeFromCamera = InverseAffine(plane.cameraFromPlane);
        for (const auto* list : {&plan.opaque, &plan.blended})
            for (const DrawItem& item : *list)
                if (item.shadowPlane == int(i))
                    DrawCaster(plan, item, clip, planeFromCamera, plane.fade);
        glBindTexture(GL_TEXTURE_2D, map.texture);
        // Rebuilt each time the map is drawn, since DrawShadows reads the smaller levels.
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    // Left at MAX, the equation would apply to all blending in the rest of the frame.
    glBlendEquation(GL_FUNC_ADD);
}

void GlesBackend::DrawCaster(const FramePlan& plan, const DrawItem& item,
                             const Matrix4& clipFromPlane, const Matrix4& planeFromCamera,
                             float fade) {
    const GpuGeometry& g = GeometryFor(*item.model, item.geometry);
    // Only the deforming bits are kept: they change the caster's shape, while its material, maps
    // and vertex colours play no part. A masked surface therefore casts the shadow of its whole
    // triangles.
    unsigned features = kShadowCaster | (FeaturesOf(item, false, g.deformer) & (kSkin | kMorph));
    Program& p = programs[features];
    Use(features);
    BindDeformer(plan, item, g, p, features);
    Matrix4 planeFromLocal = planeFromCamera * item.cameraFromLocal;
    // Not turned upside down as the frame's matrices are: the map's rows run up the page's z, and
    // DrawShadows reverses v when it reads them.
    Matrix4 clip = clipFromPlane * planeFromLocal;
    glUniformMatrix4fv(p.clipFromLocal, 1, GL_FALSE, clip.m);
    glUniformMatrix4fv(p.planeFromLocal, 1, GL_FALSE, planeFromLocal.m);
    glUniform1f(p.fade, fade);
    glBindVertexArray(g.vao);
    DrawTriangles(item);
}

// A quad just above each page, black with the blurred map as its alpha, depth-tested so that
// the models stand in front of their shadows.
void GlesBackend::DrawShadows(const FramePlan& plan) {
    for (size_t i = 0; i < plan.shadowPlanes.size(); ++i) {
        const ShadowPlane& plane = plan.shadowPlanes[i];
        if (plane.x1 <= plane.x0)
            continue;
        const GpuGeometry& g = GeometryFor(models.Quad(), 0);
        const Program& p = Use(kShadowReceiver);
        Cull(0);
        float w = plane.x1 - plane.x0, h = plane.z1 - plane.z0;
        // The quad is one unit wide and centred on its origin, so it is scaled to the page's size
        // and moved to its middle: x0 = -1 and x1 = 3 give a width of 4 around x = 1.
        Vector3 centre{0.5f * (plane.x0 + plane.x1), kShadowLift, 0.5f * (plane.z0 + plane.z1)};
        Matrix4 clip = plan.clipFromCamera * plane.cameraFromPlane *
                       Matrix4::TRS(centre, Quaternion::Identity(), {w, 1, h});
        if (!context.Onscreen())
            RowsTopFirst(clip);
        glUniformMatrix4fv(p.clipFromLocal, 1, GL_FALSE, clip.m);
        // The quad's v runs down its +z; the map's rows run up it.
        glUniform4f(p.uvRect, 0, 1, 1, -1);
        glUniform3f(p.shadow, kShadowDarkness, kShadowBlur, kShadowLod);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, shadowMaps[i].texture);
        glBindSampler(kBaseUnit, 0);
        glBindVertexArray(g.vao);
        glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
    }
}

// Blocks until the GPU has carried out everything sent so far; Draw alone gives no such guarantee.
void GlesBackend::Finish() {
    context.MakeCurrent();
    glFinish();
}

void GlesBackend::ReadPixels(std::vector<uint8_t>& out) {
    context.MakeCurrent();
    int w = context.Width(), h = context.Height();
    out.resize(size_t(w) * 4 * size_t(h));
    // The context's own framebuffer holds the resolved frame; GL cannot read pixels from a
    // multisampled one. Four bytes a pixel with no row padding, so 800x600 fills 1,920,000 bytes.
    glBindFramebuffer(GL_FRAMEBUFFER, context.Framebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    // Rows are swapped in place from the outside in, and the middle row of an odd height stays
    // put. Off screen the rows already lie top first, because the frame was drawn upside down.
    if (context.Onscreen()) // rows bottom first: top first as everywhere else
        for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(out.begin() + ptrdiff_t(top) * w * 4,
                             out.begin() + ptrdiff_t(top + 1) * w * 4,
                             out.begin() + ptrdiff_t(bottom) * w * 4);
}

} // namespace folio::render
