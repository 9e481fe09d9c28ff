// The canvases as the renderer's last pass, their rects as `expect bounds` boxes, and the
// renderer's camera as the pointer's ray into the colliders.
#pragma once

#include "render/renderer.h"
#include "ui/canvas_painter.h"
#include "ui/pointer_input.h"

#include <memory>

namespace folio::ui {

class CanvasLayer : public render::CanvasPass {
public:
    // `pointer`, when given, tints the control it holds down.
    explicit CanvasLayer(const PointerInput* pointer = nullptr) : pointer(pointer) {}
    void BuildScreenQuads(const WorldView& view, const render::Intrinsics& camera,
                          render::ScreenQuadList& out) override;
    // Installs this layer and the rect bounds on `renderer`.
    void Attach(render::Renderer& renderer);

private:
    const PointerInput* pointer;
    CanvasPainter painter;
};

// The nearest enabled collider box under a pixel, seen through the renderer's camera.
class RayPicker : public ColliderPicker {
public:
    RayPicker(World& world, render::Renderer& renderer) : world(world), renderer(renderer) {}
    GameObject* Pick(float x, float y, int width, int height) override;

private:
    World& world;
    render::Renderer& renderer;
};

// What a drawn run needs of the canvases: the layer on the renderer, the pointer at its picture's
// size, and the camera ray into the colliders.
class ScreenUi {
public:
    explicit ScreenUi(World& world) : world(world), pointer(world, 1080, 1920), layer(&pointer) {}
    // Again after the renderer is made anew (a resized window).
    void Attach(render::Renderer& renderer);
    PointerInput& Pointer() { return pointer; }

private:
    World& world;
    PointerInput pointer;
    CanvasLayer layer;
    std::unique_ptr<RayPicker> picker;
};

} // namespace folio::ui
