/*
 * Turns the live world into a FramePlan of draw items. Build clears the plan, sets the camera,
 * collects pages and videos, then adds meshes and sprites; each item passes through Push, which
 * numbers it. Meshes are split into opaque and blended lists, and the lists that need it are
 * sorted far to near at the end. Items hold pointers to models, materials, sprites and objects,
 * which must outlive the plan. Shadow planes stay empty here, for PlanShadows to fill from the
 * finished lists.
 */
#include "render/frame_planner.h"

#include "platform/ar/image_target.h"
#include "platform/engine/game_object.h"
#include "platform/engine/media.h"
#include "platform/engine/renderers.h"
#include "platform/engine/world_view.h"
#include "render/color_space.h"
#include "render/deform_plan.h"
#include "render/detail_levels.h"

#include <algorithm>

namespace folio::render {

namespace {

constexpr float kDefaultSpriteHeight = 0.1f;

Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

Matrix4 Scale(Vector3 s) {
    return Matrix4::TRS(Vector3::Zero(), Quaternion::Identity(), s);
}

// Of the upper-left 3x3 (column-major): negative when the transform mirrors.
float Determinant3(const Matrix4& t) {
    const float* m = t.m;
    return m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
           m[8] * (m[1] * m[6] - m[5] * m[2]);
}

// With empty bounds the local origin stands in for the centre.
float CentreDepth(const Matrix4& cameraFromLocal, const Bounds& b) {
    Vector3 centre = b.Empty() ? Vector3::Zero() : (b.min + b.max) * 0.5f;
    return cameraFromLocal.MultiplyPoint(centre).z;
}

// Far to near; equal depths keep plan order.
void SortFarToNear(std::vector<DrawItem>& items) {
    // Sequence numbers are unique within a plan, so the order is total and std::sort, which is not
    // stable, still gives the same result each time.
    std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.sequence < b.sequence;
    });
}

// A book's colours are authored as sRGB; the renderer works in linear light.
SurfaceMaterial MaterialOf(const folio::Material& m) {
    SurfaceMaterial s;
    // A tint colour takes precedence over `_Color` and switches lighting off, which later also
    // sends the part to the blended list.
    if (m.HasColor("_TintColor")) {
        s.color = LinearFromSrgb(m.GetColor("_TintColor"));
        s.lit = false;
    } else {
        s.color = LinearFromSrgb(m.GetColor("_Color"));
    }
    if (m.HasColor("_KeyColor")) {
        s.keyed = true;
        s.keyColor = m.GetColor("_KeyColor");
        s.keyThreshold = m.GetFloat("_KeyThreshold", s.keyThreshold);
        s.keySmoothing = m.GetFloat("_KeySmoothing", s.keySmoothing);
    }
    return s;
}

} // namespace

// The first camera marked main wins, else the first live one. Null, when there is none, makes
// CameraFromObject treat world space as camera space.
const Camera* FramePlanner::MainCamera(const WorldView& view) {
    const Camera* first = nullptr;
    for (const Camera* c : view.Live<Camera>()) {
        if (c->isMain)
            return c;
        if (!first)
            first = c;
    }
    return first;
}

// The returned reference holds only until the next push to the same list, which may move its
// items.
DrawItem& FramePlanner::Push(std::vector<DrawItem>& list) {
    DrawItem& item = list.emplace_back();
    item.sequence = sequence++;
    return item;
}

void FramePlanner::Build(const WorldView& view, const Intrinsics& camera, bool hasBackground,
                         FramePlan& plan) {
    plan.Clear();
    sequence = 0;
    plan.camera = camera;
    plan.clipFromCamera = ClipFromCamera(camera, 0.01f, 100.0f);
    const Camera* viewer = MainCamera(view);
    // Pages stand in for the camera picture, so they are drawn only when there is none.
    if (!hasBackground)
        AddPages(view, plan);
    // Must be filled before AddMeshes, which looks up each renderer's player through VideoFor.
    // Players without a current frame are left out, so their renderers fall back to the ordinary
    // texture.
    videos.clear();
    for (const VideoPlayer* p : view.Live<VideoPlayer>())
        if (p->Frame() && p->targetRenderer)
            videos.emplace_back(p->targetRenderer.Get(), p);
    AddMeshes(view, viewer, plan);
    AddSprites(view, viewer, plan);
    SortFarToNear(plan.blended);
    SortFarToNear(plan.sprites);
}

void FramePlanner::AddPages(const WorldView& view, FramePlan& plan) {
    for (const ImageTarget* t : view.Live<ImageTarget>()) {
        if (!t->IsTracked() || !t->image || t->image->width <= 0)
            continue;
        float w = t->width > 0 ? t->width : 1.0f;
        // Keeps the image's proportions: 0.2 wide with a picture of 1000 by 1500 pixels gives 0.3.
        // The height goes on Z, because the page lies in the target's XZ plane.
        float h = w * float(t->image->height) / float(t->image->width);
        DrawItem& item = Push(plan.pages);
        item.model = &models.Quad();
        item.cameraFromLocal = PoseMatrix(PoseOf(*t, plan.camera)) * Scale({w, 1, h});
        item.material.lit = false;
        item.texture.sprite = t->image.get();
        item.depth = item.cameraFromLocal.Translation().z;
    }
    SortFarToNear(plan.pages);
}

const VideoPlayer* FramePlanner::VideoFor(const MeshRenderer& renderer) const {
    // If several players target one renderer, the first in the list is used.
    for (auto& [r, p] : videos)
        if (r == &renderer)
            return p;
    return nullptr;
}

void FramePlanner::AddMeshes(const WorldView& view, const Camera* viewer, FramePlan& plan) {
    for (const MeshRenderer* r : view.Live<MeshRenderer>()) {
        if (!r->mesh)
            continue;
        const ModelData* model = models.Get(*r->mesh);
        Matrix4 cameraFromObject;
        // Skips a model that is not available and anything under a target that is not tracked.
        if (!model || !CameraFromObject(r->Object(), plan.camera, viewer, cameraFromObject))
            continue;
        SurfaceMaterial material = MaterialOf(r->material);
        TextureSource texture;
        bool translucent = false;
        // A video beats the renderer's texture. If neither yields a picture, `texture` stays empty
        // and AddModel uses the model's own map.
        if (const VideoPlayer* p = VideoFor(*r)) {
            texture.videoKey = p;
            texture.video = p->Frame();
        } else if (r->mainTexture) {
            const ImageData* image = models.Image(*r->mainTexture);
            if (image) {
                texture.sprite = r->mainTexture.get();
                translucent = image->translucent;
            }
        }
        int animation = -1;
        double time = 0;
        // Only clips without tracks of their own are looked up by name in the model; otherwise the
        // index stays -1. The nearest Animation on the object or its parents applies, and its time
        // runs from its own start.
        if (const Animation* a = r->Object().GetComponentInParent<Animation>();
            a && a->IsActiveAndEnabled() && a->IsPlaying() && a->clip && !a->clip->HasTracks()) {
            animation = model->FindAnimation(a->clip->name);
            time = view.Time() - a->StartedAt();
        }
        AddModel(*model, cameraFromObject, material, texture, translucent, r->Object(), animation,
                 time, plan);
    }
}

void FramePlanner::AddModel(const ModelData& model, const Matrix4& cameraFromObject,
                            const SurfaceMaterial& material, const TextureSource& texture,
                            bool forceBlend, const GameObject& object, int animation, double time,
                            FramePlan& plan) {
    // Both buffers are refilled for each model, and PoseDeformedPart below reads them, so this
    // must come before the loop.
    model.NodeMatrices(animation, time, nodeMatrices, nodeScratch);
    for (size_t n = 0; n < model.nodes.size(); ++n) {
        for (int p : model.nodes[n].parts) {
            const Part& part = model.parts[size_t(p)];
            SurfaceMaterial m = material;
            m.color = Multiply(material.color, part.material.baseColor);
            const PbrMaterial& surface = part.material;
            m.surface = &surface;
            m.lit = material.lit && !surface.unlit;
            TextureSource tex = texture;
            // The file's alpha mode rules its own colour and map; a book's image or video in
            // their place blends where it has see-through pixels, and a book's fade always.
            bool blend = surface.alpha == PbrMaterial::Alpha::Blend;
            // The model's own map is used only when the book supplies no picture; `forceBlend`
            // describes the book's picture and so matters only in the other branch.
            if (tex.Empty() && surface.baseColorTexture.Present()) {
                tex.model = &model;
                tex.image = surface.baseColorTexture.image;
            } else {
                blend = blend || forceBlend;
            }
            // Drops the file's alpha but keeps the book's fade: a base alpha of 0.3 under a fade
            // of 1 gives 1, under a fade of 0.5 gives 0.5.
            if (surface.alpha == PbrMaterial::Alpha::Opaque) // the file's alpha means nothing
                m.color.a = material.color.a;
            // Any fade, unlit material or keying blends, whatever the file's mode. `material.lit`
            // is the book's setting, so a surface unlit only in the file can stay opaque.
            blend = blend || material.color.a < 1 || !material.lit || m.keyed;
            DrawItem& item = Push(blend ? plan.blended : plan.opaque);
            item.model = &model;
            item.geometry = part.geometry;
            item.cameraFromLocal = cameraFromObject * nodeMatrices[n];
            // Follows the line above because it replaces cameraFromLocal for skinned parts; cull,
            // depth and detail below need the final matrix and bounds.
            PoseDeformedPart(model, part, nodeScratch[n], nodeMatrices, cameraFromObject, item,
                             plan);
            if (!part.material.doubleSided)
                item.cull = Determinant3(item.cameraFromLocal) < 0 ? -1 : 1;
            item.material = m;
            item.texture = tex;
            item.object = &object;
            item.depth = CentreDepth(item.cameraFromLocal, DrawnBounds(item));
            item.detail = ChooseDetail(model.geometries[size_t(part.geometry)],
                                       item.cameraFromLocal, DrawnBounds(item), plan.camera.fy);
        }
    }
}

void FramePlanner::AddSprites(const WorldView& view, const Camera* viewer, FramePlan& plan) {
    for (const SpriteRenderer* s : view.Live<SpriteRenderer>()) {
        if (!s->sprite || !models.Image(*s->sprite))
            continue;
        Matrix4 cameraFromObject;
        if (!CameraFromObject(s->Object(), plan.camera, viewer, cameraFromObject))
            continue;
        float w, h;
        // Anything but exactly two values counts as no size: the height is then the default and
        // the width follows the image, so 300 by 200 pixels gives 0.15 by 0.1.
        if (s->size.size() == 2) {
            w = s->size[0];
            h = s->size[1];
        } else {
            const ImageData* image = models.Image(*s->sprite);
            h = kDefaultSpriteHeight;
            w = h * float(image->width) / float(image->height);
        }
        DrawItem& item = Push(plan.sprites);
        item.model = &models.SpriteQuad();
        item.cameraFromLocal = cameraFromObject * Scale({w, h, 1});
        item.material.color = LinearFromSrgb(s->color);
        item.material.lit = false;
        item.texture.sprite = s->sprite.get();
        item.object = &s->Object();
        // The quad's origin, not its bounds, sets the sorting depth.
        item.depth = item.cameraFromLocal.Translation().z;
    }
}

// Empties the lists but keeps their storage for the next frame. The light and backdrop are left as
// they were, as are the camera and clip matrix, which Build overwrites right after.
void FramePlan::Clear() {
    background = {};
    pages.clear();
    opaque.clear();
    blended.clear();
    sprites.clear();
    shadowPlanes.clear();
    screen = nullptr;
    joints.clear();
    morphWeights.clear();
}

} // namespace folio::render
