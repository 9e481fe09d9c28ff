/*
 * Joins the canvases and the colliders to a renderer: canvases become screen quads and bounds, and
 * a pixel becomes a ray tested against collider boxes. Picking moves the ray into each object's
 * own space, where the box is axis-aligned, and keeps the hit with the smallest ray parameter.
 * Attach links the parts to one particular renderer, so it has to run again for a new one.
 */
#include "ui/canvas_layer.h"

#include "platform/engine/game_object.h"
#include "platform/engine/media.h"
#include "platform/engine/renderers.h"
#include "platform/engine/world.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace folio::ui {

void CanvasLayer::BuildScreenQuads(const WorldView& view, const render::Intrinsics& camera,
                                   render::ScreenQuadList& out) {
    painter.Paint(view, camera.width, camera.height, out,
                  pointer ? pointer->PressedControl() : nullptr);
}

void CanvasLayer::Attach(render::Renderer& renderer) {
    renderer.SetCanvasPass(this);
    // The callback keeps this pointer and asks for the size at each call, so bounds follow the
    // current size; the renderer must stay at the same address while the callback is in use.
    render::Renderer* r = &renderer;
    renderer.canvasBounds = [r](const GameObject& o, render::ScreenRect& out) {
        UiBox box;
        if (!BoxOf(o, r->Width(), r->Height(), box))
            return false;
        auto s = ToScreen(box, r->Height());
        out = {s[0], s[1], s[2], s[3]};
        return true;
    };
}

void ScreenUi::Attach(render::Renderer& renderer) {
    layer.Attach(renderer);
    // A picker holds a reference to its renderer, so each attach makes a new one. This destroys
    // the previous picker, which is why the pointer must be given the new address below.
    picker = std::make_unique<RayPicker>(world, renderer);
    pointer.SetScreen(renderer.Width(), renderer.Height());
    pointer.SetPicker(picker.get());
}

namespace {

constexpr float kThin = 0.002f; // a flat shape's box still has a face to meet

// The collider's box in its object's space: its own size, else the shape it draws.
bool LocalBox(const Collider& collider, render::Renderer& renderer, Vector3& lo, Vector3& hi) {
    Vector3 size{1, 1, 1};
    const MeshRenderer* mesh = collider.Object().GetComponent<MeshRenderer>();
    // An explicit three-part size wins over the mesh; with neither, the sprite decides, and
    // failing that a unit cube.
    if (collider.size.size() != 3 && mesh && mesh->mesh &&
        renderer.MeshBounds(*mesh->mesh, lo, hi)) {
        auto thicken = [](float& l, float& h) {
            if (h - l < kThin) {
                l -= 0.5f * kThin;
                h += 0.5f * kThin;
            }
        };
        thicken(lo.x, hi.x);
        thicken(lo.y, hi.y);
        thicken(lo.z, hi.z);
        lo = lo + collider.center;
        hi = hi + collider.center;
        return true;
    }
    if (collider.size.size() == 3) {
        size = {collider.size[0], collider.size[1], collider.size[2]};
    } else if (auto* sprite = collider.Object().GetComponent<SpriteRenderer>()) {
        // Without a size of its own a sprite is 0.1 high and as wide as its aspect asks: a 200 by
        // 100 picture gives 0.2 by 0.1.
        float h = 0.1f, w = 0.1f;
        if (sprite->size.size() == 2) {
            w = sprite->size[0];
            h = sprite->size[1];
        } else if (sprite->sprite && sprite->sprite->height > 0) {
            w = h * float(sprite->sprite->width) / float(sprite->sprite->height);
        }
        size = {w, h, kThin};
    }
    Vector3 half = size * 0.5f;
    lo = collider.center - half;
    hi = collider.center + half;
    return true;
}

// Where the ray o + t·d first meets the box, or a negative number.
float HitBox(Vector3 o, Vector3 d, Vector3 lo, Vector3 hi) {
    // Starting at 0 drops hits behind the origin and makes a ray that starts inside the box return
    // 0.
    float t0 = 0, t1 = std::numeric_limits<float>::max();
    const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
    const float los[3] = {lo.x, lo.y, lo.z}, his[3] = {hi.x, hi.y, hi.z};
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to these two faces never crosses them, so it misses unless it already
        // lies between them; this also avoids dividing by zero.
        if (std::fabs(ds[i]) < 1e-12f) {
            if (os[i] < los[i] || os[i] > his[i])
                return -1;
            continue;
        }
        float a = (los[i] - os[i]) / ds[i], b = (his[i] - os[i]) / ds[i];
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        // The ray must be between all three pairs of faces at once; an empty overlap is a miss.
        if (t0 > t1)
            return -1;
    }
    return t0;
}

} // namespace

GameObject* RayPicker::Pick(float x, float y, int, int) {
    const render::Intrinsics& camera = renderer.Camera();
    render::Ray ray = render::PixelRay(camera, x, y);
    const Camera* viewer = Camera::Main(world);
    GameObject* best = nullptr;
    float bestT = std::numeric_limits<float>::max();
    for (const Collider* c : WorldView(world).Live<Collider>()) {
        Matrix4 cameraFromObject;
        if (!render::CameraFromObject(c->Object(), camera, viewer, cameraFromObject))
            continue;
        Matrix4 objectFromCamera = render::InverseAffine(cameraFromObject);
        Vector3 o = objectFromCamera.MultiplyPoint(ray.origin);
        // Subtracting two mapped points cancels the translation. The result must not be
        // normalised, or `t` would no longer compare between objects of different scale.
        Vector3 d = objectFromCamera.MultiplyPoint(ray.origin + ray.direction) - o;
        Vector3 lo, hi;
        if (!LocalBox(*c, renderer, lo, hi))
            continue;
        // Affine maps keep the ray's parameter, so distances compare across objects.
        float t = HitBox(o, d, lo, hi);
        if (t >= 0 && t < bestT) {
            bestT = t;
            best = &c->Object();
        }
    }
    return best;
}

} // namespace folio::ui
