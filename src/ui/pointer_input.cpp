/*
 * Turns pointer presses and releases into control taps and collider events. Down and Up each run
 * HitTest, which gathers what the canvases draw, searches it from the top, and asks the picker
 * only when no canvas takes the point. Down remembers the control in pressedControl, and Up
 * compares it with the control then under the pointer.
 */
#include "ui/pointer_input.h"

#include "platform/engine/controls.h"
#include "platform/engine/game_object.h"
#include "platform/engine/renderers.h"
#include "platform/engine/world.h"

namespace folio::ui {

namespace {

// Climbs from the object to the nearest Button or Toggle, Button first if an object has both. The
// root canvas object is itself checked before the climb ends there; a nested canvas does not stop
// it.
Component* ControlOf(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->Parent()) {
        if (auto* b = o->GetComponent<Button>())
            return b;
        if (auto* t = o->GetComponent<Toggle>())
            return t;
        if (o->GetComponent<Canvas>() && RootCanvasOf(*o) == o->GetComponent<Canvas>())
            break;
    }
    return nullptr;
}

bool Drawn(const GameObject& o, bool& image) {
    image = false;
    bool any = false;
    for (auto& c : o.Components()) {
        if (!c->IsActiveAndEnabled())
            continue;
        if (dynamic_cast<const Image*>(c.get()))
            image = any = true;
        else if (dynamic_cast<const Text*>(c.get()))
            any = true;
    }
    return any;
}

} // namespace

PointerInput::PointerInput(World& w, int wd, int ht, ColliderPicker* p)
    : world(w), width(wd), height(ht), picker(p) {}

PointerInput::Hit PointerInput::HitTest(float x, float y) {
    drawn.clear();
    walker.Walk(WorldView(world), width, height, [&](const GameObject& o, const UiBox& box) {
        bool image;
        if (Drawn(o, image))
            drawn.emplace_back(&o, ToScreen(box, height));
    });
    Hit hit;
    // Topmost first: the last drawn.
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
        auto& [object, r] = *it;
        // Right and bottom edges are excluded: of two boxes meeting at x = 100, only the right one
        // takes a pointer at 100.
        if (x < r[0] || x >= r[2] || y < r[1] || y >= r[3])
            continue;
        bool image;
        Drawn(*object, image);
        Component* control = ControlOf(*object);
        // Text without a control lets the pointer through to whatever lies beneath it.
        if (control || image) {
            hit.onCanvas = true;
            hit.control = control;
            return hit;
        }
    }
    if (picker)
        hit.object = picker->Pick(x, y, width, height);
    return hit;
}

void PointerInput::Down(float x, float y) {
    pressedControl.Reset();
    world.PointerPressed().Reset();
    Hit hit = HitTest(x, y);
    // An image without a control still ends the search, leaving no control pressed and the
    // collider behind it untouched.
    if (hit.onCanvas)
        pressedControl = hit.control;
    else if (hit.object)
        PointerDown(*hit.object);
}

void PointerInput::Up(float x, float y) {
    Hit hit = HitTest(x, y);
    Component* control = pressedControl.Get();
    // Cleared before the tap, so PressedControl is already null while the tap runs.
    pressedControl.Reset();
    if (control && hit.control == control) {
        if (auto* b = dynamic_cast<Button*>(control))
            b->Tap();
        else if (auto* t = dynamic_cast<Toggle*>(control))
            t->Tap();
    }
    PointerUp(world, hit.onCanvas ? nullptr : hit.object);
}

} // namespace folio::ui
