// A world with one canvas and helpers to put rects and controls on it.
#pragma once

#include "platform/engine/controls.h"
#include "platform/engine/platform_types.h"
#include "platform/engine/world.h"

namespace folio::ui {

struct UiWorld {
    UiWorld() {
        RegisterPlatformTypes();
        canvasObject = &world.CreateObject("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
    }
    // A child of `parent` (default: the canvas) with a centred rect at (x, y) from the centre.
    GameObject& Box(const char* name, float x, float y, float w, float h,
                    GameObject* parent = nullptr) {
        GameObject& o = world.CreateObject(name, parent ? parent : canvasObject);
        o.SetRect({{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {x, y}, {w, h}});
        return o;
    }
    void Start() { world.Spawn(*canvasObject); }

    World world;
    GameObject* canvasObject;
    Canvas* canvas;
};

} // namespace folio::ui
