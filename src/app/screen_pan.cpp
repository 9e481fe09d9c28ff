/*
 * Gives a sound's left-right place as a number from -1 to 1. The horizontal pixel position comes
 * either from the middle of the canvas rect or from the object's origin sent through the main
 * camera, and both routes meet in one rescaling.
 */
#include "app/screen_pan.h"

#include "platform/engine/game_object.h"
#include "platform/engine/renderers.h"
#include "platform/engine/world_view.h"
#include "render/frame_planner.h"
#ifdef FOLIO_HAS_UI
#include "ui/canvas_layout.h"
#endif

#include <algorithm>

namespace folio::app {

float ScreenPan(const WorldView& view, const render::Intrinsics& camera, const GameObject& object) {
    float x = 0;
#ifdef FOLIO_HAS_UI
    if (ui::RootCanvasOf(object)) {
        ui::UiBox box;
        if (!ui::BoxOf(object, camera.width, camera.height, box))
            return 0;
        x = 0.5f * (box.x0 + box.x1);
    } else
#endif
    {
        // A sound's holder that draws nothing (a manager, the ambience) is nowhere on screen.
        if (!object.GetComponentInChildren<MeshRenderer>() &&
            !object.GetComponentInChildren<SpriteRenderer>())
            return 0;
        Matrix4 cameraFromObject;
        render::ScreenPoint p;
        if (!render::CameraFromObject(object, camera, render::FramePlanner::MainCamera(view),
                                      cameraFromObject) ||
            !render::Project(camera, cameraFromObject.MultiplyPoint({0, 0, 0}), p))
            return 0;
        x = p.x;
    }
    // With a width of 640, x = 480 gives 0.5, and x = -100 gives -1.3125, which is clamped to -1.
    return std::clamp(2 * x / float(camera.width) - 1, -1.0f, 1.0f);
}

} // namespace folio::app
