// Where a sound is placed: its object's place across the picture, centred when it draws nothing
// or is behind the camera.
#include "app/screen_pan.h"
#include "platform/engine/media.h"
#include "platform/engine/platform_types.h"
#include "platform/engine/renderers.h"
#include "platform/engine/world.h"
#include "platform/engine/world_view.h"

#include <gtest/gtest.h>

namespace folio::app {
namespace {

TEST(AppScreenPan, ObjectsArePlacedByWhereTheyAreInThePicture) {
    RegisterPlatformTypes();
    World world;
    GameObject& eye = world.CreateObject("Camera");
    eye.AddComponent<Camera>()->isMain = true;
    world.Spawn(eye);
    const render::Intrinsics k = render::Intrinsics::FromFieldOfView(60, 320, 240);
    // At 1 m, the x that projects to pixel column `px`.
    auto at = [&](float px) { return (px - k.cx) / k.fx; };
    const struct {
        const char* name;
        Vector3 position;
        bool draws;
        float pan;
    } cases[] = {
        {"Centre", {0, 0, 1}, true, 0},          {"QuarterLeft", {at(80), 0.1f, 1}, true, -0.5f},
        {"RightEdge", {at(320), 0, 1}, true, 1}, {"PastTheLeftEdge", {at(-200), 0, 1}, true, -1},
        {"Behind", {0.3f, 0, -1}, true, 0},      {"DrawsNothing", {at(80), 0, 1}, false, 0},
    };
    for (const auto& c : cases) {
        GameObject& o = world.CreateObject(c.name);
        o.SetLocalPosition(c.position);
        if (c.draws) {
            world.CreateObject("Model", &o).AddComponent<MeshRenderer>();
        }
        world.Spawn(o);
        EXPECT_NEAR(ScreenPan(WorldView(world), k, o), c.pan, 1e-4f) << c.name;
    }
}

} // namespace
} // namespace folio::app
