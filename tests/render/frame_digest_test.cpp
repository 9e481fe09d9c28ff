// An unchanged frame is not drawn again, so every input to the picture must move the digest:
// a field left out shows as a frame that stays on screen after the world changed.
#include "platform/engine/media.h"
#include "render/frame_digest.h"

#include <functional>
#include <gtest/gtest.h>

namespace folio::render {
namespace {

// A plan whose pointers lead to the pictures, video and quads held beside it. Don't copy or move a
// Fixture: the new plan would still point into the old object.
struct Fixture {
    PixelImage background{4, 4, nullptr, 1, 1};
    PixelImage text{8, 2, nullptr, 2, 1};
    VideoFrame video{16, 9, nullptr, 1};
    ScreenQuadList quads;
    FramePlan plan;

    Fixture() {
        plan.background.pixels = &background;
        DrawItem item;
        item.geometry = 1;
        item.texture.video = &video;
        // The same item goes into both lists so that the changes below have an element 0 to alter
        // in each.
        plan.opaque.push_back(item);
        plan.sprites.push_back(item);
        ScreenQuad quad;
        quad.pixels = &text;
        quads.push_back(quad);
        plan.screen = &quads;
        // Two joints, because one of the changes writes to joints[1].
        plan.joints.resize(2);
    }
};

TEST(FrameDigest, EveryInputToThePictureChangesIt) {
    // Each entry makes one change to a fresh fixture. A new field that affects the picture needs
    // an entry here. Some entries alter an object behind a pointer, and others add a default
    // element, so the digest must notice the longer list.
    const std::pair<const char*, std::function<void(Fixture&)>> changes[] = {
        {"a new camera picture", [](Fixture& f) { ++f.background.version; }},
        {"a new video frame", [](Fixture& f) { ++f.video.serial; }},
        {"text drawn again", [](Fixture& f) { ++f.text.version; }},
        {"a quad's colour", [](Fixture& f) { f.quads[0].color.a = 0.5f; }},
        {"a quad fewer", [](Fixture& f) { f.quads.clear(); }},
        {"a model moved", [](Fixture& f) { f.plan.opaque[0].cameraFromLocal.m[12] = 0.01f; }},
        {"a material tint", [](Fixture& f) { f.plan.opaque[0].material.color.g = 0.9f; }},
        {"a sprite turned", [](Fixture& f) { f.plan.sprites[0].cameraFromLocal.m[0] = 0.5f; }},
        {"a blended item more", [](Fixture& f) { f.plan.blended.push_back({}); }},
        {"a page found", [](Fixture& f) { f.plan.pages.push_back({}); }},
        {"a joint moved", [](Fixture& f) { f.plan.joints[1].m[13] = 0.2f; }},
        {"a morph weight", [](Fixture& f) { f.plan.morphWeights.push_back(0.3f); }},
        {"the room's light", [](Fixture& f) { f.plan.light.scale = 0.8f; }},
        {"the camera", [](Fixture& f) { f.plan.camera.fx = 2; }},
        {"a shadow", [](Fixture& f) { f.plan.shadowPlanes.push_back({}); }},
    };
    for (const auto& [what, change] : changes) {
        Fixture f;
        uint64_t before = FrameDigest(f.plan);
        // Without this check, a digest that differed on every call would pass the comparison after
        // the change.
        EXPECT_EQ(FrameDigest(f.plan), before) << "the same plan twice";
        change(f);
        EXPECT_NE(FrameDigest(f.plan), before) << what;
    }
}

} // namespace
} // namespace folio::render
