// Carries out a frame plan with OpenGL ES 3.0, into the context's framebuffer. Geometry and
// textures are uploaded on first use and kept; a video or caller-owned image is uploaded again
// only when its serial or version changes.
#pragma once

#include "render/frame_plan.h"
#include "render/gl_context.h"
#include "render/model_library.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace folio::render {

// Texture coordinates that show `picture` filling the screen rectangle `q` without stretching.
void FillCrop(const PixelImage& picture, ScreenQuad& q);

class GlesBackend {
public:
    GlesBackend(GlContext& context, ModelLibrary& models);
    ~GlesBackend();
    GlesBackend(const GlesBackend&) = delete;
    GlesBackend& operator=(const GlesBackend&) = delete;

    void Draw(const FramePlan& plan);
    // Drops what was uploaded for the model library's models and images (before it clears).
    void ForgetModels();
    void Finish();
    // RGBA8, rows top first.
    void ReadPixels(std::vector<uint8_t>& out);

private:
    struct GpuGeometry {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int count = 0;
    };
    struct GpuTexture {
        unsigned id = 0;
        uint64_t version = 0;
        int width = 0, height = 0;
    };
    struct Program {
        unsigned id = 0;
        int clipFromLocal = -1, cameraFromLocal = -1, normalToCamera = -1, uvRect = -1, color = -1,
            keyColor = -1, keyParams = -1;
    };
    static constexpr int kVariants = 4; // unlit, lit, keyed, lit and keyed

    void Compile();
    const Program& Use(bool lit, bool keyed);
    void Cull(int faces);
    const GpuGeometry& GeometryFor(const ModelData& model, int geometry);
    // 0 when the source has no pixels to show.
    unsigned Texture(const TextureSource& source);
    // True when the background was written straight into the framebuffer.
    bool WriteBackground(const TextureSource& background);
    GpuTexture& Upload(GpuTexture& t, int width, int height, const uint8_t* rgba, bool mipmaps);
    void DrawItems(const FramePlan& plan, const std::vector<DrawItem>& items);
    size_t IndicesIn(const FramePlan& plan);
    void DrawOne(const FramePlan& plan, const DrawItem& item);
    void DrawScreenQuad(const FramePlan& plan, const ScreenQuad& q, unsigned texture);

    GlContext& context;
    ModelLibrary& models;
    Program programs[kVariants];
    int current = -1;
    int culling = 0;
    size_t indicesDrawn = 0, flushAt = 0; // the frame's one early flush
    unsigned whiteTexture = 0;
    std::unordered_map<const void*, GpuGeometry> geometries;
    std::unordered_map<const void*, GpuTexture> textures;
    std::unordered_map<uint64_t, GpuTexture> pixelTextures;
};

} // namespace folio::render
