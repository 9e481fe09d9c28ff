/*
 * Turns a view of the world into a picture and answers questions about it afterwards. Render picks
 * a camera, has the planner fill the plan, adds shadows, room light and the canvas's screen quads,
 * and hands it to the backend unless its digest equals that of the last drawing. The plan is kept,
 * so TrianglesDrawn and Bounds describe the latest Render call. One model library serves both the
 * planner and the backend.
 */
#include "render/renderer.h"

#include "platform/engine/game_object.h"
#include "platform/engine/media.h"
#include "platform/engine/world_view.h"
#include "render/contact_shadows.h"
#include "render/deform_plan.h"
#include "render/detail_levels.h"
#include "render/frame_digest.h"
#include "render/frame_planner.h"
#include "render/gl_context.h"
#include "render/gles_backend.h"
#include "render/model_library.h"

#include <algorithm>
#include <stdexcept>

namespace folio::render {

namespace {

// An object counts as below itself, so a question about it includes its own items.
bool Below(const GameObject* o, const GameObject& ancestor) {
    for (; o; o = o->Parent())
        if (o == &ancestor)
            return true;
    return false;
}

// Grows `box` by the projection of the item's geometry bounds; false when it is behind the camera.
bool AddProjected(const Intrinsics& k, const DrawItem& item, ScreenRect& box, bool& any) {
    const Bounds& b = DrawnBounds(item);
    if (b.Empty())
        return false;
    for (int c = 0; c < 8; ++c) {
        Vector3 corner{c & 1 ? b.max.x : b.min.x, c & 2 ? b.max.y : b.min.y,
                       c & 4 ? b.max.z : b.min.z};
        ScreenPoint p;
        if (!Project(k, item.cameraFromLocal.MultiplyPoint(corner), p))
            return false;
        // The first corner replaces whatever the box held, so callers need not clear it; `any`
        // carries over between items to make one box of them all.
        if (!any) {
            box = {p.x, p.y, p.x, p.y};
            any = true;
        }
        box.x0 = std::min(box.x0, p.x);
        box.y0 = std::min(box.y0, p.y);
        box.x1 = std::max(box.x1, p.x);
        box.y1 = std::max(box.y1, p.y);
    }
    return true;
}

} // namespace

std::unique_ptr<Renderer> Renderer::Create(int width, int height, std::string& error, int msaa) {
    std::unique_ptr<Renderer> r(new Renderer());
    r->context = GlContext::Create(width, height, error);
    if (!r->context)
        return nullptr;
    r->models = std::make_unique<ModelLibrary>();
    // Looks up the renderer's handler at each report, so one set after Create is still called. The
    // raw pointer holds because the object stays put when its unique_ptr moves.
    r->models->onError = [raw = r.get()](const std::string& message) {
        if (raw->onError)
            raw->onError(message);
    };
    r->planner = std::make_unique<FramePlanner>(*r->models);
    try {
        r->backend = std::make_unique<GlesBackend>(*r->context, *r->models, msaa);
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
    // Gives Camera() an answer before the first Render.
    r->plan.camera = Intrinsics::FromFieldOfView(60, width, height);
    return r;
}

Renderer::~Renderer() = default;

int Renderer::Width() const {
    return context->Width();
}
int Renderer::Height() const {
    return context->Height();
}
const Intrinsics& Renderer::Camera() const {
    return plan.camera;
}

Intrinsics Renderer::CameraFor(const WorldView& view) const {
    // A calibrated camera wins over the view's main one; with neither, the field of view is 60.
    if (calibrated)
        return *calibrated;
    const folio::Camera* main = FramePlanner::MainCamera(view);
    return Intrinsics::FromFieldOfView(main ? main->fieldOfView : 60.0f, Width(), Height());
}

void Renderer::Render(const WorldView& view) {
    Intrinsics k = CameraFor(view);
    planner->Build(view, k, background != nullptr, plan);
    if (background)
        plan.background.pixels = background;
    PlanShadows(plan);
    // Comes before the digest check, so the estimate keeps following the camera picture even when
    // nothing is redrawn.
    room.Update(background);
    plan.light.scale = room.Scale();
    plan.light.tint = room.Tint();
    screen.clear();
    if (canvas)
        canvas->BuildScreenQuads(view, k, screen);
    plan.screen = &screen;
    // Must come after the last change to the plan: a later one would go unnoticed and the old
    // picture would stay.
    uint64_t digest = FrameDigest(plan);
    if (drawnDigest && *drawnDigest == digest)
        return; // the picture drawn last is this one: an idle window costs no drawing
    backend->Draw(plan);
    // Recorded only once Draw has returned, so a drawing that throws is not taken for done.
    drawnDigest = digest;
    pixelsFresh = false;
}

void Renderer::ReloadBookFiles() {
    // Otherwise a plan with an equal digest would be skipped and the reread files would not show.
    drawnDigest.reset();
    backend->ForgetModels();
    models->Clear();
}

void Renderer::Present() {
    context->MakeCurrent();
    context->Present();
}

void Renderer::Finish() {
    backend->Finish();
}

const std::vector<uint8_t>& Renderer::Pixels() {
    // Reads back at most once per drawing; a Render that skips drawing leaves the copy valid.
    if (!pixelsFresh) {
        backend->ReadPixels(pixels);
        pixelsFresh = true;
    }
    return pixels;
}

bool Renderer::MeshBounds(const Mesh& mesh, Vector3& lo, Vector3& hi) {
    // Reads the mesh's file now if nothing has asked for it before.
    const ModelData* model = models->Get(mesh);
    if (!model || model->bounds.Empty())
        return false;
    lo = model->bounds.min;
    hi = model->bounds.max;
    return true;
}

void Renderer::SetTriangleBudget(size_t triangles) {
    // Applies to models read from now on; the others keep their levels until ReloadBookFiles drops
    // them.
    models->triangleBudget = triangles;
}

size_t Renderer::TrianglesDrawn(const GameObject& object) const {
    size_t n = 0;
    for (const auto* list : {&plan.opaque, &plan.blended, &plan.sprites})
        for (const DrawItem& item : *list)
            if (Below(item.object, object))
                n += DrawnIndices(item).count / 3;
    return n;
}

bool Renderer::Bounds(const GameObject& object, ScreenRect& out) const {
    // The canvas is asked first; the plan is measured only when it has no answer.
    if (canvasBounds && canvasBounds(object, out))
        return true;
    bool any = false;
    for (const auto* list : {&plan.opaque, &plan.blended, &plan.sprites})
        for (const DrawItem& item : *list)
            if (Below(item.object, object))
                AddProjected(plan.camera, item, out, any);
    return any;
}

} // namespace folio::render
