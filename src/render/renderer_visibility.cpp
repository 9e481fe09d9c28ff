// How much of an object's drawing is seen. The frame is drawn twice more on a black backdrop: the
// object alone, then with everything else drawn black over and in front of it. Black keeps each
// occluder's depth and opacity, and blending in the stored (encoded) values scales what it covers
// by exactly what it lets through, so the ratio of the two pictures' sums is the share seen.
#include "platform/engine/game_object.h"
#include "render/gles_backend.h"
#include "render/renderer.h"

#include <algorithm>

namespace folio::render {

namespace {

bool Below(const GameObject* o, const GameObject& ancestor) {
    for (; o; o = o->Parent())
        if (o == &ancestor)
            return true;
    return false;
}

// The object's own items as it looks unlit, so light and reflections do not differ between the
// two pictures; everyone else's black, or left out.
bool Recolour(std::vector<DrawItem>& items, const GameObject& object, bool others) {
    bool any = false;
    std::vector<DrawItem> kept;
    for (DrawItem& item : items) {
        item.shadowPlane = -1;
        item.material.lit = false;
        if (Below(item.object, object)) {
            item.material.color = {1, 1, 1, item.material.color.a};
            any = true;
        } else if (others) {
            item.material.color = {0, 0, 0, item.material.color.a};
        } else {
            continue;
        }
        kept.push_back(item);
    }
    items.swap(kept);
    return any;
}

double Brightness(const std::vector<uint8_t>& rgba) {
    double sum = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        sum += std::max({rgba[i], rgba[i + 1], rgba[i + 2]});
    return sum;
}

} // namespace

bool Renderer::VisibleFraction(const GameObject& object, double& out) {
    Pixels(); // the frame itself stays readable after the passes below
    double sums[2] = {};
    ScreenQuadList blackScreen;
    for (int pass = 0; pass < 2; ++pass) {
        const bool others = pass == 1;
        FramePlan p = plan;
        p.background = {};
        p.backdrop = {0, 0, 0, 1};
        p.pages.clear();
        p.shadowPlanes.clear();
        bool any = false;
        for (auto* list : {&p.opaque, &p.blended, &p.sprites})
            any |= Recolour(*list, object, others);
        if (!any)
            return false;
        p.screen = nullptr;
        if (others && plan.screen) {
            blackScreen = *plan.screen;
            for (ScreenQuad& q : blackScreen)
                q.color = {0, 0, 0, q.color.a};
            p.screen = &blackScreen;
        }
        backend->Draw(p);
        backend->ReadPixels(scratch);
        sums[pass] = Brightness(scratch);
    }
    drawnDigest.reset(); // the framebuffer no longer holds the frame
    out = sums[0] > 0 ? std::clamp(sums[1] / sums[0], 0.0, 1.0) : 0.0;
    return sums[0] > 0;
}

} // namespace folio::render
