// The placement of an object on a canvas: anchors and pivot as fractions (from the lower left) of
// the parent's and its own rect; `position` the pivot's offset from the anchor point and `size`
// added to the anchors' span, in canvas reference pixels, +y up. The default fills the parent.
#pragma once

namespace folio {

struct Vector2 {
    float x = 0, y = 0;
    friend constexpr bool operator==(Vector2, Vector2) = default;
};

struct RectLayout {
    Vector2 anchorMin{0, 0};
    Vector2 anchorMax{1, 1};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 position{0, 0};
    Vector2 size{0, 0};
    friend constexpr bool operator==(const RectLayout&, const RectLayout&) = default;
};

} // namespace folio
