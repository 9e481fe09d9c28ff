/*
 * Follows the world's list of live sprite renderers through spawn, deactivation, enabling and
 * destruction. After each change the list is read through a WorldView and compared with the
 * expected pointers, both sides sorted so that the order of the list does not matter.
 */
#include "platform/engine/platform_types.h"
#include "platform/engine/renderers.h"
#include "platform/engine/world.h"
#include "platform/engine/world_view.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace folio {
namespace {

std::vector<const SpriteRenderer*> LiveSprites(const World& world) {
    std::vector<const SpriteRenderer*> out;
    for (const SpriteRenderer* s : WorldView(world).Live<SpriteRenderer>())
        out.push_back(s);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<const SpriteRenderer*> Sorted(std::vector<const SpriteRenderer*> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Membership must follow the enable step exactly: a stale pointer here is a use after free
// in the renderer.
TEST(WorldView, LiveListFollowsEnableDisableDeactivationAndDestruction) {
    RegisterPlatformTypes();
    World world;
    GameObject& root = world.CreateObject("Root");
    GameObject& a = world.CreateObject("A", &root);
    GameObject& b = world.CreateObject("B", &root);
    auto* sa = a.AddComponent<SpriteRenderer>();
    auto* sb = b.AddComponent<SpriteRenderer>();
    // A second renderer on the same object, to show that membership goes by component and not by
    // object.
    auto* off = b.AddComponent<SpriteRenderer>();
    off->SetEnabled(false);
    EXPECT_TRUE(LiveSprites(world).empty()) << "a held tree is not live";

    world.Spawn(root);
    EXPECT_EQ(LiveSprites(world), Sorted({sa, sb}));
    // Kept to show below that a change of membership also changes the version number.
    uint64_t version = WorldView(world).LiveVersion<SpriteRenderer>();

    a.SetActive(false);
    EXPECT_EQ(LiveSprites(world), Sorted({sb}));
    EXPECT_NE(WorldView(world).LiveVersion<SpriteRenderer>(), version);
    off->SetEnabled(true);
    a.SetActive(true);
    EXPECT_EQ(LiveSprites(world), Sorted({sa, sb, off}));

    world.QueueDestroy(b);
    // Destruction is carried out by the step. It takes both renderers of b off the list.
    world.Step();
    EXPECT_EQ(LiveSprites(world), Sorted({sa}));
    // Lists are kept per component type, and one without members reads as empty.
    EXPECT_TRUE(WorldView(world).Live<MeshRenderer>().empty());
}

} // namespace
} // namespace folio
