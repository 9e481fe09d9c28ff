/*
 * Drives the in-memory remote content through a world's frames and watches a location lookup and a
 * scene load finish. The world's poller list calls Poll, so the handles advance as the test steps,
 * and the completion reaches a component through a bound method.
 */
#include "platform/engine/world.h"
#include "platform/remote/memory_remote_content.h"

#include <gtest/gtest.h>

namespace folio {
namespace {

class Completed : public Component {
public:
    // Counted rather than flagged, so that a second completion call would show.
    int calls = 0;
    AsyncStatus status = AsyncStatus::None;
    static void Register(TypeBuilder<Completed>&) {}
    void OnDone(SceneLoadHandle* h) {
        ++calls;
        status = h->Status();
    }
};

TEST(MemoryRemoteContent, ProgressIsMonotoneAndTheCompletionRunsOnceFromThePoll) {
    World world;
    MemoryRemoteContent remote(world);
    // The poller holds the content by reference, so the world must not be stepped once remote is
    // gone.
    world.pollers.push_back([&] { remote.Poll(); });
    remote.Add("MainScene", {"memory://MainScene",
                             [](World&, Scene&, std::string&) { return true; },
                             {0.5f, 0.25f, 1.0f}});
    GameObject& o = world.CreateObject("O");
    auto* c = o.AddComponent<Completed>();
    world.Spawn(o);

    auto where = remote.LoadResourceLocations("MainScene");
    auto missing = remote.LoadResourceLocations("Nope");
    world.Step();
    ASSERT_TRUE(where->IsDone());
    EXPECT_EQ(where->Status(), AsyncStatus::Succeeded);
    EXPECT_EQ(where->Result().at(0).ToString(), "memory://MainScene");
    EXPECT_EQ(missing->Status(), AsyncStatus::Failed);

    auto load = remote.LoadScene("MainScene", LoadSceneMode::Single, false, 100);
    load->OnCompleted(SceneLoadHandle::Completion::Of<&Completed::OnDone>(c));
    std::vector<float> seen;
    for (int i = 0; i < 5; ++i) {
        world.Step();
        seen.push_back(load->PercentComplete());
    }
    // The scripted progress is 0.5, 0.25, 1.0. The drop to 0.25 is held at 0.5, and the later
    // polls stay at 1.0 without calling the completion again.
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 0.5f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(c->calls, 1);
    EXPECT_EQ(c->status, AsyncStatus::Succeeded);
    EXPECT_STREQ(StatusName(load->Status()), "Succeeded");
}

} // namespace
} // namespace folio
