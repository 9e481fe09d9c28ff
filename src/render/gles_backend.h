// Carries out a frame plan with OpenGL ES 3.0 (and so WebGL2), into a multisampled framebuffer
// resolved into the context's, or straight into the context's. Geometry and textures are
// uploaded on first use and kept; a video or caller-owned image is uploaded again only when its
// serial or version changes.
#pragma once

#include "render/contact_shadows.h"
#include "render/frame_plan.h"
#include "render/gl_context.h"
#include "render/gpu_deformer.h"
#include "render/model_library.h"
#include "render/shaders.h"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace folio::render {

// Texture coordinates that show `picture` filling the screen rectangle `q` without stretching.
void FillCrop(const PixelImage& picture, ScreenQuad& q);

class GlesBackend {
public:
    // `samples`: 0 or 4 per pixel (fewer if the driver has fewer).
    GlesBackend(GlContext& context, ModelLibrary& models, int samples = 4);
    ~GlesBackend();
    GlesBackend(const GlesBackend&) = delete;
    GlesBackend& operator=(const GlesBackend&) = delete;

    void Draw(const FramePlan& plan);
    // Drops what was uploaded for the model library's models and images (before it clears).
    void ForgetModels();
    void Finish();
    // RGBA8, rows top first.
    void ReadPixels(std::vector<uint8_t>& out);
    int Samples() const { return samples; }

private:
    struct GpuGeometry {
        unsigned vao = 0;
        unsigned buffers[4] = {}; // vertices, indices, then streams
        int count = 0;
        bool colors = false;
        GpuDeformer deformer;
    };
    struct GpuTexture {
        unsigned id = 0;
        uint64_t version = 0;
        int width = 0, height = 0;
        uint64_t used = 0; // the frame that last drew it
    };
    struct Program {
        unsigned id = 0;
        int clipFromLocal = -1, cameraFromLocal = -1, normalToCamera = -1, uvRect = -1, color = -1,
            keyColor = -1, keyParams = -1, lightColor = -1, skyColor = -1, groundColor = -1,
            environmentScale = -1, metalRough = -1, emissive = -1, uvRows = -1, uvSets = -1,
            normalScale = -1, occlusionStrength = -1, alphaCutoff = -1, planeFromLocal = -1,
            fade = -1, shadow = -1, uvCross = -1, uvSet = -1;
        DeformerState::Uniforms deformer;
        uint64_t lightFrame = 0; // the frame whose light its uniforms hold
    };

    void Compile(Program& p, unsigned features);
    const Program& Use(unsigned features);
    void Cull(int faces);
    template <class Map> void ForgetUnused(Map& pictures);
    void MakeFramebuffer();
    void MakeEnvironment();
    void SetLight(Program& p, const FrameLight& light);
    const GpuGeometry& GeometryFor(const ModelData& model, int geometry);
    // 0 when the source has no pixels to show.
    unsigned Texture(const TextureSource& source);
    unsigned ModelTexture(const ModelData& model, int image, bool srgb);
    unsigned SamplerFor(const Sampler& s);
    // True when the background was written straight into the framebuffer.
    bool WriteBackground(const TextureSource& background);
    // Makes the texture on first use; binds it.
    void BindTexture(GpuTexture& t, bool mipmaps);
    GpuTexture& Upload(GpuTexture& t, int width, int height, const uint8_t* rgba, bool mipmaps,
                       bool srgb);
    void UploadPageElement(GpuTexture& t, int width, int height, int element);
    void DrawItems(const FramePlan& plan, const std::vector<DrawItem>& items);
    size_t IndicesIn(const FramePlan& plan);
    void DrawOne(const FramePlan& plan, const DrawItem& item);
    void BindMaps(const Program& p, const DrawItem& item);
    void SetUnlitUv(const Program& p, const DrawItem& item);
    void DrawScreenQuad(const ScreenQuad& q, unsigned texture);
    void BindDeformer(const FramePlan& plan, const DrawItem& item, const GpuGeometry& g,
                      const Program& p, unsigned features);
    void DrawShadowMaps(const FramePlan& plan);
    void DrawCaster(const FramePlan& plan, const DrawItem& item, const Matrix4& clipFromPlane,
                    const Matrix4& planeFromCamera, float fade);
    void DrawShadows(const FramePlan& plan);
    unsigned Target() const;

    GlContext& context;
    ModelLibrary& models;
    int samples = 0;
    unsigned msaaFramebuffer = 0, msaaColor = 0, msaaDepth = 0;
    unsigned environment = 0;
    struct ShadowMap {
        unsigned texture = 0, framebuffer = 0;
    };
    ShadowMap shadowMaps[kMaxShadowPlanes];
    int environmentLevels = 1;
    Program programs[kShaderVariants];
    DeformerState deformer;
    int current = -1;
    int culling = 0;
    uint64_t frame = 0;
    size_t indicesDrawn = 0, flushAt = 0; // the frame's one early flush
    unsigned whiteTexture = 0;
    std::unordered_map<const void*, GpuGeometry> geometries;
    std::unordered_map<const void*, GpuTexture> textures;     // sRGB: colour
    std::unordered_map<const void*, GpuTexture> dataTextures; // linear: normals, metal, occlusion
    std::unordered_map<uint64_t, GpuTexture> pixelTextures;
    std::unordered_map<const void*, GpuTexture> videoTextures; // by player
    std::unordered_map<unsigned, unsigned> samplers;
};

} // namespace folio::render
