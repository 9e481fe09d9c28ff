/*
 * Checks an object that makes a model from a template when an image target is found and removes it
 * when the target is lost. Build places the maker two levels below the target, so its link to the
 * relay has to come from a search up the parents. The tests then report found or lost through the
 * relay and step the world where a removal has to land. Handle ids tell a fresh model from the old
 * one, since both have the same name and parent.
 */
#include "content/create_game_object_from_prefab.h"
#include "content_test_util.h"

#include <gtest/gtest.h>

namespace folio::test {
namespace {

// A plain receiver for a second listener, used to show that it outlives the maker's own.
struct Counter {
    int n = 0;
    void Hit() { ++n; }
};

struct PrefabFixture : ::testing::Test {
    World world;
    GameObject* target = nullptr;
    TargetEventRelay* relay = nullptr;
    GameObject* holder = nullptr;
    CreateGameObjectFromPrefab* maker = nullptr;

    // Target > Content > Holder(maker): the relay two levels up.
    void Build(std::shared_ptr<Template> prefab, bool withRelay = true) {
        target = &world.CreateObject("Target");
        target->AddComponent<ImageTarget>();
        // Without a relay the fixture's pointer stays null, so tests that pass false must not use
        // it.
        if (withRelay)
            relay = target->AddComponent<TargetEventRelay>();
        GameObject& content = world.CreateObject("Content", target);
        holder = &world.CreateObject("Holder", &content);
        maker = holder->AddComponent<CreateGameObjectFromPrefab>();
        maker->prefabGameObject = std::move(prefab);
        world.Spawn(*target);
        world.Step();
    }
    // The root is moved off the origin so that a test can see the model keep the template's
    // position.
    std::shared_ptr<Template> Model() {
        auto t = MakeTemplate(Node("Dino", {Entry("MeshRenderer")}));
        t->root.position = {0, 1, 0};
        return t;
    }
};

// Follows one model through found, found again and lost. The second report replaces the model
// rather than adding another, and the lost report leaves the holder empty and the maker's handle
// null.
TEST_F(PrefabFixture, FindsTheNearestRelayAboveAndMakesAFreshModelAtEachFound) {
    Build(Model());
    EXPECT_EQ(maker->targetEventRelay.Get(), relay);
    relay->ReportFound();
    world.Step();
    GameObject* first = maker->obj.Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Name(), "Dino");
    EXPECT_EQ(first->Parent(), holder);
    EXPECT_EQ(first->LocalPosition(), (Vector3{0, 1, 0}));
    // The id is saved as a value because the first model is gone after the next report.
    HandleId firstId = maker->obj.Id();

    relay->ReportFound(); // found twice without a lost report between
    world.Step();
    EXPECT_EQ(CountChildrenNamed(*holder, "Dino"), 1u);
    EXPECT_NE(maker->obj.Id(), firstId);

    relay->ReportLost();
    world.Step();
    EXPECT_EQ(holder->ChildCount(), 0u);
    EXPECT_EQ(maker->obj.Get(), nullptr);
}

// Both reports fall within one frame. The handle changes at once, and the step then leaves a
// single child.
TEST_F(PrefabFixture, SecondFoundReplacesTheFirstInstance) {
    Build(Model());
    relay->ReportFound();
    HandleId first = maker->obj.Id();
    relay->ReportFound();
    EXPECT_NE(maker->obj.Id(), first);
    world.Step();
    EXPECT_EQ(CountChildrenNamed(*holder, "Dino"), 1u);
}

// Builds its own objects instead of calling Build, with a relay on the maker's object and one on
// its parent. The link is set by Spawn alone, before any step.
TEST_F(PrefabFixture, RelayOnItsOwnObjectCountsAndTheNearestWins) {
    GameObject& outer = world.CreateObject("Outer");
    outer.AddComponent<TargetEventRelay>();
    GameObject& inner = world.CreateObject("Inner", &outer);
    auto* own = inner.AddComponent<TargetEventRelay>();
    auto* m = inner.AddComponent<CreateGameObjectFromPrefab>();
    world.Spawn(outer);
    EXPECT_EQ(m->targetEventRelay.Get(), own);
}

// The line is written once at start, and destroying a maker that has no relay to leave must also
// go through.
TEST_F(PrefabFixture, WithoutRelayLogsOnceAndStaysInert) {
    Build(Model(), false);
    EXPECT_EQ(world.Log().Count("Not found in parent script TargetEventRelay"), 1u);
    EXPECT_EQ(maker->targetEventRelay.Get(), nullptr);
    maker->Destroy();
    world.Step();
}

// The first model exists before the template is taken away. The next report ends it although
// nothing can replace it, and both reports write a line, which makes two.
TEST_F(PrefabFixture, EmptyTemplateLogsAtEachFoundAfterEndingThePreviousInstance) {
    Build(Model());
    relay->ReportFound();
    world.Step();
    maker->prefabGameObject = nullptr;
    relay->ReportFound();
    relay->ReportFound();
    world.Step();
    EXPECT_EQ(world.Log().Count("Not link Prefab"), 2u);
    EXPECT_EQ(holder->ChildCount(), 0u);
}

// The found event keeps the one foreign listener and the lost event has none left. A later report
// reaches the counter but makes no model.
TEST_F(PrefabFixture, DestructionRemovesExactlyItsOwnTwoListeners) {
    Build(Model());
    Counter other;
    relay->OnTargetFound.AddListener(Listener<>::Of<&Counter::Hit>(&other, nullptr));
    maker->Destroy();
    world.Step();
    EXPECT_EQ(relay->OnTargetFound.ListenerCount(), 1u);
    EXPECT_EQ(relay->OnTargetLost.ListenerCount(), 0u);
    relay->ReportFound();
    EXPECT_EQ(other.n, 1);
    world.Step();
    EXPECT_EQ(holder->ChildCount(), 0u);
}

// The relay and the maker go in the same step with the model still present, so the result must not
// depend on which of them is destroyed first.
TEST_F(PrefabFixture, TearingDownTargetAndMakerTogetherIsSafe) {
    Build(Model());
    relay->ReportFound();
    target->Destroy();
    world.Step();
    EXPECT_EQ(world.Find("/Target"), nullptr);
}

} // namespace
} // namespace folio::test
