/*
 * Computes where canvas rects land in screen pixels. BoxOf climbs to the outermost canvas, which
 * fills the screen, and then applies one ChildBox per level on the way back down, so each box
 * builds on its parent's finished box and scale. Nothing is cached: each call walks the whole
 * chain again.
 */
#include "ui/canvas_layout.h"

#include "platform/engine/controls.h"
#include "platform/engine/game_object.h"

#include <algorithm>
#include <cmath>

namespace folio::ui {

namespace {

bool UsableResolution(const std::vector<float>& r) {
    return r.size() == 2 && std::isfinite(r[0]) && std::isfinite(r[1]) && r[0] > 0 && r[1] > 0;
}

float Clamp01(float v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

} // namespace

std::array<float, 4> ToScreen(const UiBox& box, int screenHeight) {
    float h = static_cast<float>(screenHeight);
    // The flip swaps the edges: y 100 to 300 on a 1920 high screen becomes 1620 to 1820.
    return {box.x0, h - box.y1, box.x1, h - box.y0};
}

float CanvasScale(const Canvas& canvas, int screenWidth, int screenHeight) {
    const auto& r = canvas.referenceResolution;
    // A missing, non-finite or non-positive resolution falls back to 1080, which keeps the
    // division valid. A 720 by 1280 reference on a 1080 by 1920 screen gives 1.5.
    float narrowRef = UsableResolution(r) ? std::min(r[0], r[1]) : 1080.0f;
    return static_cast<float>(std::min(screenWidth, screenHeight)) / narrowRef;
}

UiBox RootBox(const Canvas& canvas, int screenWidth, int screenHeight) {
    float s = CanvasScale(canvas, screenWidth, screenHeight);
    return {0, 0, static_cast<float>(screenWidth), static_cast<float>(screenHeight), s, s};
}

UiBox ChildBox(const UiBox& parent, const RectLayout& rect, float localScaleX, float localScaleY) {
    auto axis = [](float p0, float p1, float aMin, float aMax, float pivot, float position,
                   float size, float scale, float local, float& out0, float& out1) {
        float span = p1 - p0;
        float anchor0 = p0 + aMin * span;
        float anchor1 = p0 + aMax * span;
        // The anchor span is already in screen pixels, so only `size` takes the scale. For a
        // parent from 0 to 1000, both anchors and the pivot at 0.5, position 10, size 200 and
        // scale 1.5, the length is 300, the pivot lands at 515 and the box runs from 365 to 665.
        float length = ((aMax - aMin) * span + size * scale) * local;
        float pivotAt = anchor0 + (anchor1 - anchor0) * pivot + position * scale;
        out0 = pivotAt - pivot * length;
        out1 = out0 + length;
    };
    UiBox b;
    axis(parent.x0, parent.x1, rect.anchorMin.x, rect.anchorMax.x, rect.pivot.x, rect.position.x,
         rect.size.x, parent.scaleX, localScaleX, b.x0, b.x1);
    axis(parent.y0, parent.y1, rect.anchorMin.y, rect.anchorMax.y, rect.pivot.y, rect.position.y,
         rect.size.y, parent.scaleY, localScaleY, b.y0, b.y1);
    // Local scale is passed on, so it also enlarges the sizes and offsets of everything below.
    b.scaleX = parent.scaleX * localScaleX;
    b.scaleY = parent.scaleY * localScaleY;
    return b;
}

RectLayout EffectiveRect(const GameObject& object) {
    RectLayout rect = object.Rect();
    // The handle may sit several levels below its bar, so every ancestor is tried until one names
    // this object.
    for (const GameObject* o = object.Parent(); o; o = o->Parent()) {
        const Scrollbar* bar = o->GetComponent<Scrollbar>();
        if (!bar || bar->handle.Get() != &object)
            continue;
        float size = Clamp01(bar->size);
        // The handle travels only the part of the track it does not cover. Size 0.2 and value 0.25
        // give start 0.2, or 0.6 when reversed.
        float start = Clamp01(bar->value) * (1 - size);
        bool reversed = bar->direction == ScrollbarDirection::RightToLeft ||
                        bar->direction == ScrollbarDirection::TopToBottom;
        float lo = reversed ? 1 - start - size : start;
        if (bar->direction == ScrollbarDirection::LeftToRight ||
            bar->direction == ScrollbarDirection::RightToLeft) {
            // Only the anchors are replaced; the handle's own position and size still apply on top
            // of them.
            rect.anchorMin = {lo, 0};
            rect.anchorMax = {lo + size, 1};
        } else {
            rect.anchorMin = {0, lo};
            rect.anchorMax = {1, lo + size};
        }
        break;
    }
    return rect;
}

const Canvas* RootCanvasOf(const GameObject& object) {
    const Canvas* root = nullptr;
    // The walk goes on past the first canvas found, so the last one assigned is the outermost.
    for (const GameObject* o = &object; o; o = o->Parent())
        if (auto* c = o->GetComponent<Canvas>())
            root = c;
    return root;
}

bool BoxOf(const GameObject& object, int screenWidth, int screenHeight, UiBox& out) {
    const Canvas* own = object.GetComponent<Canvas>();
    // Only the outermost canvas fills the screen; a nested one is laid out in its parent like any
    // other rect.
    if (own && RootCanvasOf(object) == own) {
        out = RootBox(*own, screenWidth, screenHeight);
        return true;
    }
    UiBox parent;
    if (!object.Parent() || !BoxOf(*object.Parent(), screenWidth, screenHeight, parent))
        return false;
    Vector3 s = object.LocalScale();
    out = ChildBox(parent, EffectiveRect(object), s.x, s.y);
    return true;
}

} // namespace folio::ui
