// Visits what the enabled canvases draw, in drawing order: canvases in hierarchy order, on each
// an object before its children. A canvas nested in another is its own entry; a toggle's graphic
// is left out (with what is below it) while the toggle is off.
#pragma once

#include "platform/engine/controls.h"
#include "platform/engine/world_view.h"
#include "ui/canvas_layout.h"

#include <cstdint>
#include <vector>

namespace folio {
class Toggle;
}

namespace folio::ui {

class CanvasWalker {
public:
    // visit(const GameObject&, const UiBox&) for each object drawn, the canvas objects included.
    template <class F> void Walk(const WorldView& view, int width, int height, F&& visit) {
        Prepare(view);
        for (const Canvas* canvas : canvases) {
            UiBox box;
            if (BoxOf(canvas->Object(), width, height, box))
                Visit(canvas->Object(), box, visit);
        }
    }

private:
    void Prepare(const WorldView& view);
    bool Hidden(const GameObject& object) const;
    template <class F> void Visit(const GameObject& object, const UiBox& box, F& visit) {
        if (Hidden(object))
            return;
        visit(object, box);
        for (auto& child : object.Children()) {
            if (!child->ActiveInHierarchy() || child->GetComponent<Canvas>())
                continue;
            Vector3 s = child->LocalScale();
            Visit(*child, ChildBox(box, EffectiveRect(*child), s.x, s.y), visit);
        }
    }

    std::vector<const Canvas*> canvases; // in hierarchy order
    uint64_t canvasVersion = ~uint64_t{0};
    std::vector<const GameObject*> hidden; // graphics of toggles that are off
};

} // namespace folio::ui
