// Canvas layout: where an object's rect lands on the screen. Boxes are screen pixels with the
// origin at the lower left and +y up (as canvas rects are authored); ToScreen flips them.
#pragma once

#include "platform/engine/rect_layout.h"

#include <array>

namespace folio {
class Canvas;
class GameObject;
} // namespace folio

namespace folio::ui {

struct UiBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float scaleX = 1, scaleY = 1; // screen pixels per reference pixel here
    float Width() const { return x1 - x0; }
    float Height() const { return y1 - y0; }
};

// [x0, y0, x1, y1] from the top-left corner, y down: the picture's own coordinates.
std::array<float, 4> ToScreen(const UiBox& box, int screenHeight);

// Screen pixels per reference pixel: the narrower sides of screen and reference match.
float CanvasScale(const Canvas& canvas, int screenWidth, int screenHeight);
// The whole screen, at the canvas's scale.
UiBox RootBox(const Canvas& canvas, int screenWidth, int screenHeight);
// A child's box inside its parent's, scaled about its pivot by the object's local scale (x, y).
UiBox ChildBox(const UiBox& parent, const RectLayout& rect, float localScaleX = 1,
               float localScaleY = 1);

// An object's rect as drawn: a scrollbar's handle spans the bar's `size` at its `value`.
RectLayout EffectiveRect(const GameObject& object);

// The outermost canvas above or on `object`, or null when it is on none.
const Canvas* RootCanvasOf(const GameObject& object);
// The box of an object on a canvas (its rect through every parent up to the outermost canvas);
// false when the object is on no canvas.
bool BoxOf(const GameObject& object, int screenWidth, int screenHeight, UiBox& out);

} // namespace folio::ui
