// What one frame draws, worked out from the world before any drawing API is touched. A backend
// (OpenGL ES here; WebGL or a phone's GPU elsewhere) only carries the plan out.
#pragma once

#include "platform/engine/math.h"
#include "render/camera_model.h"
#include "render/model_data.h"
#include "render/screen_quads.h"

#include <cstdint>
#include <vector>

namespace folio {
class GameObject;
struct Sprite;
struct VideoFrame;
} // namespace folio

namespace folio::render {

// Where a draw's pixels come from; all empty: none (the colour alone).
struct TextureSource {
    const Sprite* sprite = nullptr;   // an image file of the book
    const ModelData* model = nullptr; // with `image`: an image inside a model
    int image = -1;
    const void* videoKey = nullptr; // with `video`: a player's current picture
    const VideoFrame* video = nullptr;
    const PixelImage* pixels = nullptr; // caller-owned pixels
    bool Empty() const { return !sprite && !model && !video && !pixels; }
};

struct SurfaceMaterial {
    Color color = Color::White(); // linear; multiplies the texture
    bool lit = true;              // the room's light on `surface`
    bool keyed = false;           // pixels near keyColor turn transparent
    Color keyColor;               // sRGB, as authored
    float keyThreshold = 0.4f;
    float keySmoothing = 0.1f;
    // The model's material: its maps, metal and roughness, alpha mode. Null: matte, opaque.
    const PbrMaterial* surface = nullptr;
};

// A skinned or morphed part's share of the plan's joint and weight arrays.
struct DrawDeform {
    uint32_t jointStart = 0, jointCount = 0;
    uint32_t weightStart = 0, weightCount = 0;
    Bounds bounds; // local, posed; empty when nothing deforms the part
};

struct DrawItem {
    const ModelData* model = nullptr;
    int geometry = 0;
    Matrix4 cameraFromLocal; // model space to camera space
    SurfaceMaterial material;
    TextureSource texture;
    // Faces not drawn: 0 none, 1 back faces, -1 front faces (a transform that mirrors).
    int cull = 0;
    float depth = 0;       // camera-space distance of its centre, for far-to-near order
    uint32_t sequence = 0; // ties broken by plan order, so frames repeat exactly
    const GameObject* object = nullptr; // whose renderer it is (none: a page image)
    int shadowPlane = -1;               // index into the plan's shadow planes it darkens, or none
    DrawDeform deform;
    int detail = -1; // index into its geometry's levels, or none: every triangle
};

// A target's page, on which the models above it cast one soft contact shadow. Its region is a
// rectangle of the page's XZ plane (the target's own space), covering every caster with room for
// the blur.
struct ShadowPlane {
    const void* key = nullptr; // the target
    Matrix4 cameraFromPlane;
    float x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    float fade = 0.01f; // height above the page at which a caster no longer darkens it
};

// The room's light: the neutral one scaled and tinted by what the camera sees.
struct FrameLight {
    float scale = 1;
    Vector3 tint = Vector3::One();
};

struct FramePlan {
    Intrinsics camera;
    FrameLight light;
    Matrix4 clipFromCamera;
    Color backdrop{0.4f, 0.4f, 0.4f, 1};    // sRGB
    TextureSource background;               // the camera picture, drawn to fill the frame
    std::vector<DrawItem> pages;            // found targets' images on the backdrop, no depth
    std::vector<DrawItem> opaque;           // depth-tested and written
    std::vector<DrawItem> blended;          // after opaque things, far to near
    std::vector<DrawItem> sprites;          // after models, far to near
    std::vector<ShadowPlane> shadowPlanes;  // drawn after opaque things
    const ScreenQuadList* screen = nullptr; // canvases, in order, last
    std::vector<Matrix4> joints;            // every skinned item's palette, model space
    std::vector<float> morphWeights;        // every morphed item's target weights

    void Clear();
};

} // namespace folio::render
