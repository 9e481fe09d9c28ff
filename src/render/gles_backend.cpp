/*
 * Draws a frame plan by walking its lists in a fixed order, with blend, depth and cull state
 * changed between passes. An item's geometry and texture are looked up in caches that upload on a
 * miss, then a shader variant is picked and its uniforms are set. The program in use and the cull
 * mode are remembered to save GL calls, so code that changes either behind Use or Cull makes the
 * memory wrong until the next Draw resets it. Library geometry and images are cached by address,
 * so ForgetModels has to run before those objects are freed or moved.
 */
#include "render/gles_backend.h"

#include "platform/engine/assets.h"
#include "platform/engine/media.h"

#include <GLES3/gl3.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace folio::render {

namespace {

// One source, compiled once per variant: LIT adds the light, KEYED the chroma key. Each variant
// interpolates and computes only what it uses, which matters on a software rasterizer.
const char* const kVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uClipFromLocal;
uniform vec4 uUvRect;
out vec2 vUv;
#ifdef LIT
uniform mat4 uCameraFromLocal;
uniform mat3 uNormalToCamera;
out vec3 vPosition;
out vec3 vNormal;
#endif
void main() {
    gl_Position = uClipFromLocal * vec4(aPosition, 1.0);
    vUv = uUvRect.xy + aUv * uUvRect.zw;
#ifdef LIT
    vPosition = (uCameraFromLocal * vec4(aPosition, 1.0)).xyz;
    vNormal = uNormalToCamera * aNormal;
#endif
}
)";

// Straight alpha out; the light turns with the camera, so a model looks the same from any pose.
// Untextured things sample a white texel.
const char* const kFragmentShader = R"(
precision highp float;
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
out vec4 outColor;
#ifdef LIT
in vec3 vPosition;
in vec3 vNormal;
uniform vec3 uLightDir;
#endif
#ifdef KEYED
uniform vec4 uKeyColor;
uniform vec2 uKeyParams;
#endif
void main() {
    vec4 t = texture(uTexture, vUv);
#ifdef KEYED
    float d = distance(t.rgb, uKeyColor.rgb);
    t.a *= smoothstep(uKeyParams.x, uKeyParams.x + max(uKeyParams.y, 1e-4), d);
#endif
    vec4 c = uColor * t;
#ifdef LIT
    vec3 n = normalize(vNormal);
    if (dot(n, vPosition) > 0.0)
        n = -n;
    float diffuse = max(dot(n, uLightDir), 0.0);
    c.rgb *= 0.45 + 0.55 * diffuse;
#endif
    outColor = c;
}
)";

// Unit vector toward the light, in camera space: from above, a little left, behind the camera.
constexpr float kLightDir[3] = {-0.3204f, 0.5506f, -0.7708f};

// Throws with the driver's log, cut to 1023 characters, when the source does not compile. The
// caller owns the shader it gets back.
unsigned CompileShader(GLenum kind, const char* defines, const char* source) {
    GLuint s = glCreateShader(kind);
    // GLSL ES wants the version directive before anything else, so the variant's defines go
    // between it and the shared source.
    const char* parts[] = {"#version 300 es\n", defines, source};
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        throw std::runtime_error(std::string("shader: ") + log);
    }
    return s;
}

// The framebuffer holds rows top first, as pictures and readers of the frame do: clip space is
// drawn upside down, which also turns the front faces clockwise.
void RowsTopFirst(Matrix4& clip) {
    // Elements 1, 5, 9 and 13 are the row of a column-major matrix that yields clip y. With it
    // negated, a point at the top (y = 1) lands at -1, which is row 0 of the framebuffer.
    for (int c = 0; c < 4; ++c)
        clip.m[c * 4 + 1] = -clip.m[c * 4 + 1];
}

size_t IndexCount(const DrawItem& item) {
    return item.model->geometries[size_t(item.geometry)].indices.size();
}

// The inverse transpose keeps normals at right angles to a surface under uneven scale: a scale of
// 2 along x multiplies a normal's x by 0.5. The results are not unit length; the fragment shader
// normalizes them.
void NormalMatrix(const Matrix4& m, float out[9]) {
    Matrix4 inv = InverseAffine(m);
    // Transpose of the inverse's 3x3, column-major.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out[c * 3 + r] = inv.m[r * 4 + c];
}

} // namespace

// The picture fills the frame at its own aspect: the part that does not fit is cut off evenly.
void FillCrop(const PixelImage& picture, ScreenQuad& q) {
    // The larger ratio makes the picture cover both sides. For 1600x900 in a 1000x1000 frame,
    // scale is 1.111, u is 1000 / 1777.8 = 0.5625 and v is 1, so u runs from 0.219 to 0.781. x1
    // and y1 serve as width and height, so the rectangle must start at 0, 0, and the picture's
    // sides must not be zero.
    float scale = std::max(q.x1 / float(picture.width), q.y1 / float(picture.height));
    float u = q.x1 / (float(picture.width) * scale);
    float v = q.y1 / (float(picture.height) * scale);
    q.u0 = 0.5f - 0.5f * u;
    q.u1 = 0.5f + 0.5f * u;
    q.v0 = 0.5f - 0.5f * v;
    q.v1 = 0.5f + 0.5f * v;
}

// Context and library are kept by reference and must outlive the backend, whose destructor still
// makes the context current.
GlesBackend::GlesBackend(GlContext& c, ModelLibrary& m) : context(c), models(m) {
    context.MakeCurrent();
    Compile();
}

// ForgetModels goes first because it also makes the context current, which the deletes after it
// depend on.
GlesBackend::~GlesBackend() {
    ForgetModels();
    for (auto& [key, t] : pixelTextures)
        glDeleteTextures(1, &t.id);
    for (const Program& p : programs)
        glDeleteProgram(p.id);
    glDeleteTextures(1, &whiteTexture);
}

// An entry left behind could be found again by a new object at the same address and show the old
// data. Video textures share the map and go too; they are uploaded again at next use. Caller-owned
// pictures have keys of their own and stay.
void GlesBackend::ForgetModels() {
    context.MakeCurrent();
    for (auto& [key, g] : geometries) {
        glDeleteVertexArrays(1, &g.vao);
        GLuint b[2] = {g.vbo, g.ibo};
        glDeleteBuffers(2, b);
    }
    for (auto& [key, t] : textures)
        glDeleteTextures(1, &t.id);
    geometries.clear();
    textures.clear();
}

void GlesBackend::Compile() {
    // The order has to match the index Use computes: 1 for lit plus 2 for keyed.
    static const char* const kDefines[kVariants] = {"", "#define LIT\n", "#define KEYED\n",
                                                    "#define LIT\n#define KEYED\n"};
    for (int i = 0; i < kVariants; ++i) {
        GLuint vs = CompileShader(GL_VERTEX_SHADER, kDefines[i], kVertexShader);
        GLuint fs = CompileShader(GL_FRAGMENT_SHADER, kDefines[i], kFragmentShader);
        Program& p = programs[i];
        p.id = glCreateProgram();
        glAttachShader(p.id, vs);
        glAttachShader(p.id, fs);
        glLinkProgram(p.id);
        // A shader still attached is only marked for deletion; it goes when its program is
        // deleted.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
        if (!ok)
            throw std::runtime_error("shader program does not link");
        auto at = [&](const char* name) { return glGetUniformLocation(p.id, name); };
        // A uniform the variant does not have gets location -1, and GL ignores writes to that
        // location. This is why the light direction can be set below for unlit variants too.
        p.clipFromLocal = at("uClipFromLocal");
        p.cameraFromLocal = at("uCameraFromLocal");
        p.normalToCamera = at("uNormalToCamera");
        p.uvRect = at("uUvRect");
        p.color = at("uColor");
        p.keyColor = at("uKeyColor");
        p.keyParams = at("uKeyParams");
        // glUniform writes to the program in use. The texture unit and the light stay with the
        // program, so setting them once here is enough.
        glUseProgram(p.id);
        glUniform1i(at("uTexture"), 0);
        glUniform3fv(at("uLightDir"), 1, kLightDir);
    }
    // Multiplying by 255 in each channel leaves uColor as it is, so untextured items need no
    // shader variant of their own.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// Call this before setting uniforms, since they go to whichever program is in use. Lit and keyed
// together give 1 + 2 = 3.
const GlesBackend::Program& GlesBackend::Use(bool lit, bool keyed) {
    int i = (lit ? 1 : 0) + (keyed ? 2 : 0);
    if (current != i) {
        glUseProgram(programs[i].id);
        current = i;
    }
    return programs[i];
}

// The data is uploaded once and never compared again, so a geometry must not change after its
// first draw. The returned reference survives later insertions, as unordered_map does not move its
// elements, and ends with ForgetModels.
const GlesBackend::GpuGeometry& GlesBackend::GeometryFor(const ModelData& model, int index) {
    const render::Geometry& g = model.geometries[size_t(index)];
    auto [it, added] = geometries.try_emplace(&g);
    if (!added)
        return it->second;
    GpuGeometry& gpu = it->second;
    glGenVertexArrays(1, &gpu.vao);
    // The vertex array records the attribute layout and the index buffer bound below, so a draw
    // needs to bind nothing else for its geometry.
    glBindVertexArray(gpu.vao);
    GLuint b[2];
    glGenBuffers(2, b);
    gpu.vbo = b[0];
    gpu.ibo = b[1];
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.vertices.size() * sizeof(Vertex)), g.vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(g.indices.size() * sizeof(uint32_t)),
                 g.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, px)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, nx)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, u)));
    // Unbound so that a later index buffer binding cannot replace the one recorded here.
    glBindVertexArray(0);
    gpu.count = int(g.indices.size());
    return gpu;
}

// Filters and wrapping are set only when the texture is made, so the same entry must be passed the
// same `mipmaps` value each time.
GlesBackend::GpuTexture& GlesBackend::Upload(GpuTexture& t, int width, int height,
                                             const uint8_t* rgba, bool mipmaps) {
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
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Storage is reused while the size stays the same. A new entry has size 0 by 0, so a picture
    // with any pixels takes the other branch and gets its storage there.
    if (t.width == width && t.height == height) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        t.width = width;
        t.height = height;
    }
    // The smaller levels are made from level 0 and would keep the old picture if this were left
    // out.
    if (mipmaps)
        glGenerateMipmap(GL_TEXTURE_2D);
    return t;
}

// The first source set wins: video, then caller's pixels, then sprite, then model image. A result
// of 0 lets the caller choose between a white texel and drawing nothing.
unsigned GlesBackend::Texture(const TextureSource& s) {
    if (s.video) {
        GpuTexture& t = textures[s.videoKey];
        // A new entry has id 0, which forces the first upload even when the serial equals the
        // entry's initial version of 0.
        if (!t.id || t.version != s.video->serial) {
            Upload(t, s.video->width, s.video->height, s.video->rgba, false);
            t.version = s.video->serial;
        }
        return t.id;
    }
    if (s.pixels) {
        // Tested before the map lookup, so a picture without pixels leaves no empty entry behind.
        if (!s.pixels->rgba || s.pixels->width <= 0 || s.pixels->height <= 0)
            return 0;
        GpuTexture& t = pixelTextures[s.pixels->key];
        if (!t.id || t.version != s.pixels->version) {
            Upload(t, s.pixels->width, s.pixels->height, s.pixels->rgba, false);
            t.version = s.pixels->version;
        }
        return t.id;
    }
    const ImageData* image = nullptr;
    if (s.sprite)
        image = models.Image(*s.sprite);
    else if (s.model && s.image >= 0)
        image = &s.model->images[size_t(s.image)];
    if (!image)
        return 0;
    // Library images carry no version: the first upload is kept until ForgetModels.
    auto [it, added] = textures.try_emplace(image);
    if (added)
        Upload(it->second, image->width, image->height, image->rgba.data(), true);
    return it->second.id;
}

// A camera picture of the frame's own size is copied into the framebuffer, not drawn: on a
// software rasterizer a full-screen textured quad costs more than all the models.
bool GlesBackend::WriteBackground(const TextureSource& background) {
    const PixelImage* p = background.pixels;
    if (!p || !p->rgba || p->width != context.Width() || p->height != context.Height())
        return false;
    // Copied each frame without a version check, because the last frame was drawn over the
    // previous copy. Row 0 of the picture becomes row 0 of the frame, so no flip is needed.
    glBindTexture(GL_TEXTURE_2D, context.ColorTexture());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p->width, p->height, GL_RGBA, GL_UNSIGNED_BYTE,
                    p->rgba);
    glBindTexture(GL_TEXTURE_2D, whiteTexture); // never sample the frame being drawn
    return true;
}

void GlesBackend::Draw(const FramePlan& plan) {
    context.MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, context.Framebuffer());
    glViewport(0, 0, context.Width(), context.Height());
    glClearColor(plan.backdrop.r, plan.backdrop.g, plan.backdrop.b, plan.backdrop.a);
    glClearDepthf(1);
    // glClear obeys the depth mask; with it off, the depth of the last frame would stay.
    glDepthMask(GL_TRUE);
    // This has to come before the clear, which leaves colour alone when the picture is already
    // there.
    bool written = WriteBackground(plan.background);
    glClear(written ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFrontFace(GL_CW);
    glDisable(GL_CULL_FACE);
    // Use and Cull skip calls according to these two values, so they are brought in line with GL
    // here. A program of -1 matches no variant and makes the first Use bind one.
    culling = 0;
    current = -1;
    glActiveTexture(GL_TEXTURE0);
    // Alpha has a source factor of one so that the frame's alpha adds up as coverage: 0.5 over an
    // opaque 1 gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // Blending only where something can be see-through: it reads the framebuffer for every pixel.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    // When the background has no texture, the cleared backdrop colour is what shows.
    if (unsigned tex = written ? 0 : Texture(plan.background)) {
        ScreenQuad full;
        full.x1 = float(context.Width());
        full.y1 = float(context.Height());
        if (const PixelImage* p = plan.background.pixels)
            FillCrop(*p, full);
        DrawScreenQuad(plan, full, tex);
    }
    indicesDrawn = 0;
    // With 30000 indices in the plan, the flush follows the item that brings the total to 15000 or
    // more. Screen quads are not counted.
    flushAt = IndicesIn(plan) / 2;
    glEnable(GL_BLEND);
    // Without the depth test GL writes no depth either, so pages cover one another in list order
    // and never hide the models drawn after them.
    DrawItems(plan, plan.pages);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    DrawItems(plan, plan.opaque);
    glEnable(GL_BLEND);
    // See-through items are still hidden by opaque ones but leave no depth, so they do not cut
    // holes in what is drawn behind them later. Their look depends on the order within the lists.
    glDepthMask(GL_FALSE);
    DrawItems(plan, plan.blended);
    DrawItems(plan, plan.sprites);
    glDisable(GL_DEPTH_TEST);
    if (plan.screen)
        for (const ScreenQuad& q : *plan.screen) {
            TextureSource s;
            s.sprite = q.sprite;
            s.pixels = q.pixels;
            unsigned tex = Texture(s);
            // A quad whose picture cannot be had is left out, while a quad that names no picture
            // is drawn in its plain colour.
            if ((q.sprite || q.pixels) && !tex)
                continue;
            DrawScreenQuad(plan, q, tex);
        }
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    Cull(0);
}

// Zero shows both sides, a positive value drops back faces and a negative one front faces.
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
            // No total reaches this value, which keeps the flush to one per frame.
            flushAt = SIZE_MAX;
        }
    }
}

// Covers the same lists Draw hands to DrawItems; a list added there has to be added here or the
// halfway point shifts.
size_t GlesBackend::IndicesIn(const FramePlan& plan) {
    size_t n = 0;
    for (const auto* list : {&plan.pages, &plan.opaque, &plan.blended, &plan.sprites})
        for (const DrawItem& item : *list)
            n += IndexCount(item);
    return n;
}

void GlesBackend::DrawOne(const FramePlan& plan, const DrawItem& item) {
    // An upload binds its own vertex array or texture, so both lookups come before the binds at
    // the end.
    const GpuGeometry& g = GeometryFor(*item.model, item.geometry);
    unsigned tex = Texture(item.texture);
    const SurfaceMaterial& m = item.material;
    const Program& p = Use(m.lit, m.keyed);
    Cull(item.cull);
    // Only this product is flipped. Lighting uses the untouched camera matrix, so the flip does
    // not reach the normals.
    Matrix4 clip = plan.clipFromCamera * item.cameraFromLocal;
    RowsTopFirst(clip);
    glUniformMatrix4fv(p.clipFromLocal, 1, GL_FALSE, clip.m);
    if (m.lit) {
        float normal[9];
        NormalMatrix(item.cameraFromLocal, normal);
        glUniformMatrix4fv(p.cameraFromLocal, 1, GL_FALSE, item.cameraFromLocal.m);
        glUniformMatrix3fv(p.normalToCamera, 1, GL_FALSE, normal);
    }
    // Uniforms stay with the program, and DrawScreenQuad may have left a crop in the unlit one.
    glUniform4f(p.uvRect, 0, 0, 1, 1);
    glUniform4f(p.color, m.color.r, m.color.g, m.color.b, m.color.a);
    // With threshold 0.3 and smoothing 0.1, a texel 0.3 or less from the key colour vanishes, one
    // at 0.35 keeps half its alpha and one at 0.4 or more keeps all of it.
    if (m.keyed) {
        glUniform4f(p.keyColor, m.keyColor.r, m.keyColor.g, m.keyColor.b, 1);
        glUniform2f(p.keyParams, m.keyThreshold, m.keySmoothing);
    }
    glBindTexture(GL_TEXTURE_2D, tex ? tex : whiteTexture);
    glBindVertexArray(g.vao);
    glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
}

void GlesBackend::DrawScreenQuad(const FramePlan&, const ScreenQuad& q, unsigned tex) {
    const GpuGeometry& g = GeometryFor(models.Quad(), 0);
    float w = float(context.Width()), h = float(context.Height());
    // The quad's (x, z) in -0.5..0.5 onto the rectangle, its top edge (+z) at y0, rows top first.
    Matrix4 clip;
    for (float& v : clip.m)
        v = 0;
    // In a frame 1000 wide, a quad from x 0 to 500 gets scale 1 and offset -0.5, so local
    // -0.5..0.5 becomes clip -1..0, the left half. The y terms already put the top edge at the
    // lower clip value, so RowsTopFirst must not be applied as well.
    clip.m[0] = 2 * (q.x1 - q.x0) / w;
    clip.m[12] = 2 * (q.x0 + 0.5f * (q.x1 - q.x0)) / w - 1;
    clip.m[9] = -2 * (q.y1 - q.y0) / h;
    clip.m[13] = 2 * (q.y0 + 0.5f * (q.y1 - q.y0)) / h - 1;
    clip.m[15] = 1;
    const Program& p = Use(false, false);
    Cull(0);
    glUniformMatrix4fv(p.clipFromLocal, 1, GL_FALSE, clip.m);
    glUniform4f(p.uvRect, q.u0, q.v0, q.u1 - q.u0, q.v1 - q.v0);
    glUniform4f(p.color, q.color.r, q.color.g, q.color.b, q.color.a);
    glBindTexture(GL_TEXTURE_2D, tex ? tex : whiteTexture);
    glBindVertexArray(g.vao);
    glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
}

// Draw returns without waiting for the rendering; this blocks until it is done.
void GlesBackend::Finish() {
    context.MakeCurrent();
    glFinish();
}

void GlesBackend::ReadPixels(std::vector<uint8_t>& out) {
    context.MakeCurrent();
    int w = context.Width(), h = context.Height();
    // Widened before multiplying so that a large frame does not overflow int. A 1920x1080 frame
    // takes 8294400 bytes.
    out.resize(size_t(w) * 4 * size_t(h));
    glBindFramebuffer(GL_FRAMEBUFFER, context.Framebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
}

} // namespace folio::render
