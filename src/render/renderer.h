// The renderer: draws a world into an offscreen framebuffer each frame, in this order: the camera
// picture (or the found targets' page images on a neutral backdrop), models under tracked
// targets (opaque, then blended far to near), sprites, then the canvases' screen quads.
//
//   auto r = render::Renderer::Create(320, 240, error);
//   r->SetCanvasPass(&ui);         // optional: fills the screen quads of every frame
//   r->Render(WorldView(world));   // once per frame, after its end-of-frame phase
//   const auto& rgba = r->Pixels(); // RGBA8, top row first
#pragma once

#include "render/camera_model.h"
#include "render/frame_plan.h"
#include "render/light_estimate.h"
#include "render/screen_quads.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace folio {
class GameObject;
struct Mesh;
class WorldView;
} // namespace folio

namespace folio::render {

class FramePlanner;
class GlContext;
class GlesBackend;
class ModelLibrary;

// What the UI side draws on top: it appends the frame's canvases as screen quads, in order.
class CanvasPass {
public:
    virtual ~CanvasPass() = default;
    // `out` arrives empty; `camera` gives the picture's size in pixels.
    virtual void BuildScreenQuads(const WorldView& view, const Intrinsics& camera,
                                  ScreenQuadList& out) = 0;
};

class Renderer {
public:
    // Null with `error` when no OpenGL ES 3.0 context can be made. `msaa`: samples per pixel,
    // 0 or 4.
    static std::unique_ptr<Renderer> Create(int width, int height, std::string& error,
                                            int msaa = 4);
    ~Renderer();

    int Width() const;
    int Height() const;

    void SetCanvasPass(CanvasPass* pass) { canvas = pass; }
    // A real camera's calibration; none: the main Camera's vertical fieldOfView (default 60°).
    void SetIntrinsics(std::optional<Intrinsics> k) { calibrated = k; }
    // The camera picture behind everything (caller-owned until the next Render); null: page
    // images of the found targets.
    void SetBackground(const PixelImage* picture) { background = picture; }

    void Render(const WorldView& view);
    // Waits until the latest frame is fully drawn (for timing; Pixels waits by itself).
    void Finish();
    // Shows the latest frame on the host's screen, where it has one (the page's canvas).
    void Present();
    // The latest frame, RGBA8, rows top first; read back on the first ask after each Render.
    const std::vector<uint8_t>& Pixels();
    // The camera of the latest frame.
    const Intrinsics& Camera() const;

    // The screen box of what `object` draws: its canvas rect when `canvasBounds` knows it, else
    // the projected box of its and its descendants' renderers. False when it draws nothing.
    bool Bounds(const GameObject& object, ScreenRect& out) const;
    std::function<bool(const GameObject&, ScreenRect&)> canvasBounds;
    // The share (0..1) of the latest frame's drawing of `object` and its descendants' models and
    // sprites that nothing in front of it covers: models, sprites and canvases, a see-through one
    // by its opacity. Draws the frame twice more, so only for a check. False when it draws none.
    bool VisibleFraction(const GameObject& object, double& out);
    // The box of a mesh at rest, in its object's space (read on first use). False when the mesh
    // cannot be drawn.
    bool MeshBounds(const Mesh& mesh, Vector3& lo, Vector3& hi);

    // Triangles the frame may hold: a model with more gets coarser levels of detail when it is
    // read, drawn where it is small on screen (default 200k). Set before the first frame.
    void SetTriangleBudget(size_t triangles);
    // Triangles the latest frame drew for `object` and its descendants.
    size_t TrianglesDrawn(const GameObject& object) const;

    // Reads every model and image file again on its next use: for a book that was read anew.
    void ReloadBookFiles();

    // Faults met while drawing (an image that cannot be decoded, a broken model), once each.
    std::function<void(const std::string&)> onError;

private:
    Renderer() = default;
    Intrinsics CameraFor(const WorldView& view) const;

    std::unique_ptr<GlContext> context;
    std::unique_ptr<ModelLibrary> models;
    std::unique_ptr<FramePlanner> planner;
    std::unique_ptr<GlesBackend> backend;
    FramePlan plan;
    ScreenQuadList screen;
    CanvasPass* canvas = nullptr;
    std::optional<Intrinsics> calibrated;
    const PixelImage* background = nullptr;
    LightEstimate room;
    std::vector<uint8_t> pixels;
    bool pixelsFresh = false;
    std::optional<uint64_t> drawnDigest; // of the plan last drawn
    std::vector<uint8_t> scratch;        // a check's own pictures
};

} // namespace folio::render
