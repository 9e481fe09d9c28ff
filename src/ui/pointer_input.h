// A pointer on the screen: what it presses is the topmost control drawn under it (canvases first,
// topmost first), else the nearest collider. A control fires when the pointer goes up over the one
// it went down on, under the rules of a tap; a collider gets its press, its release, and a click
// only when the release is over the collider the press began on.
#pragma once

#include "platform/engine/ref.h"
#include "platform/engine/world_view.h"
#include "ui/canvas_walker.h"

#include <array>
#include <utility>
#include <vector>

namespace folio {
class World;
}

namespace folio::ui {

// Finds the nearest collider under a screen point (pixels from the top-left, y down): the first
// object whose enabled collider a ray from the camera through the point meets, or null.
class ColliderPicker {
public:
    virtual ~ColliderPicker() = default;
    virtual GameObject* Pick(float x, float y, int width, int height) = 0;
};

class PointerInput {
public:
    PointerInput(World& world, int width, int height, ColliderPicker* picker = nullptr);

    void SetScreen(int w, int h) {
        width = w;
        height = h;
    }
    void SetPicker(ColliderPicker* p) { picker = p; }
    void Down(float x, float y);
    void Up(float x, float y);
    // The control the pointer holds down, drawn pressed.
    const Component* PressedControl() const { return pressedControl.Get(); }

private:
    struct Hit {
        bool onCanvas = false;        // a drawn image (or a control's text) took the pointer
        Component* control = nullptr; // the Button or Toggle it belongs to, if any
        GameObject* object = nullptr; // else the collider's object, if any
    };
    Hit HitTest(float x, float y);

    World& world;
    int width, height;
    ColliderPicker* picker;
    CanvasWalker walker;
    std::vector<std::pair<const GameObject*, std::array<float, 4>>> drawn;
    Ref<Component> pressedControl; // the collider pressed is the world's, as for `down PATH`
};

} // namespace folio::ui
