/*
 * Assigns each casting item to the page of its nearest image target and sizes that page's shadow
 * rectangle. PlanShadows measures every caster in the page's own space, merges the boxes per
 * target, then adds a margin. The local arrays run parallel to plan.shadowPlanes, and items refer
 * to a plane by that same index.
 */
#include "render/contact_shadows.h"

#include "platform/ar/image_target.h"
#include "platform/engine/game_object.h"
#include "platform/engine/renderers.h"

#include <algorithm>

namespace folio::render {

namespace {

// Starts inside out, so the first min and max take over whatever they meet, and x0 > x1 means
// nothing was added.
struct Box {
    float x0 = 1e30f, z0 = 1e30f, x1 = -1e30f, z1 = -1e30f, low = 1e30f, high = -1e30f;
};

const ImageTarget* TargetAbove(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->Parent())
        if (const ImageTarget* t = o->GetComponent<ImageTarget>())
            return t;
    return nullptr;
}

bool Casts(const DrawItem& item) {
    if (!item.object)
        return false;
    const MeshRenderer* r = item.object->GetComponent<MeshRenderer>();
    return r && r->castShadows;
}

// The item's box in the page's space.
void Grow(const Matrix4& planeFromLocal, const Bounds& b, Box& box) {
    // The three bits of c pick min or max per axis: c = 5 takes max x, min y, max z. All eight
    // corners are needed because the matrix may rotate the box.
    for (int c = 0; c < 8; ++c) {
        Vector3 p = planeFromLocal.MultiplyPoint(
            {c & 1 ? b.max.x : b.min.x, c & 2 ? b.max.y : b.min.y, c & 4 ? b.max.z : b.min.z});
        box.x0 = std::min(box.x0, p.x);
        box.x1 = std::max(box.x1, p.x);
        box.z0 = std::min(box.z0, p.z);
        box.z1 = std::max(box.z1, p.z);
        box.low = std::min(box.low, p.y);
        box.high = std::max(box.high, p.y);
    }
}

// A sticker or card lying on the page casts nothing.
bool Flat(const Box& b) {
    // Height is measured along the page's Y, so a thin card standing upright still casts. A box
    // 0.2 wide is flat below a height of 0.02.
    return b.high - b.low < 0.1f * std::max(b.x1 - b.x0, b.z1 - b.z0);
}

} // namespace

void PlanShadows(FramePlan& plan) {
    plan.shadowPlanes.clear();
    Box boxes[kMaxShadowPlanes];
    Matrix4 planeFromCamera[kMaxShadowPlanes];
    for (auto* list : {&plan.opaque, &plan.blended})
        for (DrawItem& item : *list) {
            // Reset first, because every `continue` below leaves the item without a shadow.
            item.shadowPlane = -1;
            const ImageTarget* target = Casts(item) ? TargetAbove(*item.object) : nullptr;
            if (!target)
                continue;
            size_t i = 0;
            while (i < plan.shadowPlanes.size() && plan.shadowPlanes[i].key != target)
                ++i;
            if (i == plan.shadowPlanes.size()) {
                // A further target gets no plane, but the loop goes on, since later items may
                // belong to planes already made.
                if (i == kMaxShadowPlanes)
                    continue;
                ShadowPlane& plane = plan.shadowPlanes.emplace_back();
                plane.key = target;
                plane.cameraFromPlane = PoseMatrix(PoseOf(*target, plan.camera));
                planeFromCamera[i] = InverseAffine(plane.cameraFromPlane);
                boxes[i] = Box{};
            }
            // Posed bounds win when the part is deformed, so the shadow follows the animation and
            // not the rest pose.
            const Bounds& b = item.deform.bounds.Empty()
                                  ? item.model->geometries[size_t(item.geometry)].bounds
                                  : item.deform.bounds;
            if (b.Empty())
                continue;
            Box box;
            Grow(planeFromCamera[i] * item.cameraFromLocal, b, box);
            if (Flat(box))
                continue;
            Box& all = boxes[i];
            all = {std::min(all.x0, box.x0),   std::min(all.z0, box.z0),
                   std::max(all.x1, box.x1),   std::max(all.z1, box.z1),
                   std::min(all.low, box.low), std::max(all.high, box.high)};
            item.shadowPlane = int(i);
        }
    for (size_t i = 0; i < plan.shadowPlanes.size(); ++i) {
        ShadowPlane& plane = plan.shadowPlanes[i];
        const Box& box = boxes[i];
        if (box.x0 > box.x1)
            continue; // only flat things: left empty, drawn by nobody
        float size = std::max(box.x1 - box.x0, box.z1 - box.z0);
        // Room around the casters for the blur to spread into.
        float margin = 0.4f * size + 0.002f;
        // For casters 0.2 across the margin is 0.082 on each side; the constant keeps some room
        // around tiny ones.
        plane.x0 = box.x0 - margin;
        plane.x1 = box.x1 + margin;
        plane.z0 = box.z0 - margin;
        plane.z1 = box.z1 + margin;
        plane.fade = std::max(0.5f * size, 0.01f);
    }
}

} // namespace folio::render
