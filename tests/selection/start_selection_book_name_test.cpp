/*
 * Checks a selector that turns a cover's found report into a scene load, choosing the scene by the
 * cover's index in a list of names. The fixture registers two built-in scenes and a loader with
 * automatic start off; a helper then fills a selector and spawns it, and the tests raise reports
 * through the covers' relays. Results are read from two start counters, the relays' listener
 * counts, the pending operation, the loader's fields and the log. Selectors made within one test
 * share the covers, loader and counters.
 */
#include "selection/start_selection_book_name.h"
#include "selection_fixture.h"

namespace folio::test {
namespace {

using StowixSceneLoader::StartSceneAddressLoader;

struct NameSelectorTest : SelectionWorld {
    std::vector<Cover> covers;
    StartSceneAddressLoader* loader = nullptr;
    StartSelectionBookName* selector = nullptr;
    int startScene = 0, startAddressScene = 0;

    void SetUp() override {
        world.SceneLoader().Register("BookA", MarkerScene("BookARoot"));
        world.SceneLoader().Register("BookB", MarkerScene("BookBRoot"));
        covers = {MakeCover("CoverA"), MakeCover("CoverB")};
        GameObject& l = world.CreateObject("Loader");
        loader = l.AddComponent<StartSceneAddressLoader>();
        // Kept off so that a loadRoutine seen later comes from the selector's request and not from
        // the loader's own start.
        loader->isAutoStartLoadScene = false;
        world.Spawn(l);
        world.Step();
    }

    // Fields and data listeners are set before Spawn, since the selector checks its arrays while
    // spawning: a length mismatch is already in the log when this returns. A second call redirects
    // the selector member to the newer component.
    StartSelectionBookName* MakeSelector(std::vector<Ref<TargetEventRelay>> relays,
                                         std::vector<std::string> names, bool linkLoader = true,
                                         bool isSceneAddress = false) {
        GameObject& o = world.CreateObject("Selector");
        selector = o.AddComponent<StartSelectionBookName>();
        selector->targetEventRelays = std::move(relays);
        selector->nameScenes = std::move(names);
        if (linkLoader)
            selector->startSceneAddressLoader = loader;
        selector->isSceneAddress = isSceneAddress;
        selector->OnStartLoadScene.AddDataListener([this] { ++startScene; });
        selector->OnStartLoadAddressScene.AddDataListener([this] { ++startAddressScene; });
        world.Spawn(o);
        return selector;
    }
    StartSelectionBookName* MakeBoth(bool linkLoader = true, bool isSceneAddress = false) {
        return MakeSelector({covers[0].relay, covers[1].relay}, {"BookA", "BookB"}, linkLoader,
                            isSceneAddress);
    }
};

TEST_F(NameSelectorTest, BothArraysEmptyDoNothing) {
    MakeSelector({}, {});
    covers[0].Found();
    EXPECT_TRUE(world.Log().Lines().empty());
    EXPECT_EQ(covers[0].relay->OnTargetFound.ListenerCount(), 0u);
}

class NameLoadKind : public NameSelectorTest, public ::testing::WithParamInterface<bool> {};

// The parameter is isSceneAddress: false takes the engine's built-in load, true hands the name to
// the loader.
TEST_P(NameLoadKind, TheFoundCoversSceneLoadsAndLaterReportsDoNothing) {
    const bool remoteLoad = GetParam();
    MakeBoth(true, remoteLoad);
    covers[1].Found();
    EXPECT_EQ(startScene, remoteLoad ? 0 : 1);
    EXPECT_EQ(startAddressScene, remoteLoad ? 1 : 0);
    // Detaching covers both relays, not just the one that reported.
    for (auto& c : covers) {
        EXPECT_EQ(c.relay->OnTargetFound.ListenerCount(), 0u);
        EXPECT_EQ(c.relay->OnTargetLost.ListenerCount(), 0u);
    }
    if (remoteLoad) {
        EXPECT_EQ(loader->SceneName, "BookB");
        EXPECT_TRUE(loader->loadRoutine);
    } else {
        ASSERT_TRUE(selector->asyncOperation);
        EXPECT_TRUE(selector->asyncOperation->allowSceneActivation);
        EXPECT_EQ(selector->asyncOperation->sceneName, "BookB");
    }
    covers[0].Found();
    EXPECT_EQ(startScene + startAddressScene, 1);
    if (!remoteLoad) {
        // A built-in load needs one more frame before its scene is open. The remote branch stops
        // at the request, as this fixture adds no remote content.
        world.Step();
        EXPECT_TRUE(SceneOpen("BookB"));
        EXPECT_FALSE(SceneOpen("BookA"));
    }
}

INSTANTIATE_TEST_SUITE_P(BuiltInAndRemote, NameLoadKind, ::testing::Values(false, true));

// Two found reports give two log lines and the lost report between them gives none. Without a load
// there is no detach, so the listener count stays at 1.
TEST_F(NameSelectorTest, WithoutTheLoaderEachFoundLogsAndKeepsListening) {
    MakeBoth(false);
    covers[0].Found();
    covers[0].Lost();
    covers[0].Found();
    EXPECT_EQ(LogCount("Not link Prefab!"), 2u);
    EXPECT_EQ(startScene, 0);
    EXPECT_FALSE(selector->asyncOperation);
    EXPECT_EQ(covers[0].relay->OnTargetFound.ListenerCount(), 1u);
}

TEST_F(NameSelectorTest, ALostReportChangesNothing) {
    covers[0].Found(); // tracked before the selector listens
    MakeBoth();
    covers[0].Lost();
    EXPECT_EQ(startScene, 0);
    EXPECT_TRUE(world.Log().Lines().empty());
    EXPECT_EQ(covers[0].relay->OnTargetFound.ListenerCount(), 1u) << "still listening";
}

TEST_F(NameSelectorTest, AnEmptyNameIsPassedOnUnchanged) {
    MakeSelector({covers[0].relay}, {""}, true, true);
    covers[0].Found();
    EXPECT_EQ(startAddressScene, 1);
    EXPECT_EQ(loader->SceneName, "");
}

// The start event is raised and the relays are detached even when no operation results, so a
// counter of 1 does not prove that a load is running.
TEST_F(NameSelectorTest, AnEmptyNameRefusedByTheEngineLeavesNoOperation) {
    MakeSelector({covers[0].relay}, {""});
    covers[0].Found();
    EXPECT_EQ(startScene, 1);
    EXPECT_FALSE(selector->asyncOperation);
    EXPECT_EQ(covers[0].relay->OnTargetFound.ListenerCount(), 0u);
}

TEST_F(NameSelectorTest, MismatchLogsAndStillClearsTheRelaysAtDestruction) {
    MakeSelector({covers[0].relay, covers[1].relay}, {"BookA"});
    EXPECT_EQ(LogCount("Not the same number of markers and models!"), 1u);
    EXPECT_EQ(covers[0].relay->OnTargetFound.ListenerCount(), 0u);
    MakeBoth(false); // a second selector adds listeners; the first one's destruction clears them
    // The selector member now points to the second selector, so the older object has to be fetched
    // by its path.
    GameObject& first = *world.Find("/Selector");
    first.Destroy();
    world.Step();
    EXPECT_EQ(covers[0].relay->OnTargetFound.ListenerCount(), 0u);
    EXPECT_EQ(covers[1].relay->OnTargetLost.ListenerCount(), 0u);
}

// The null entry keeps its place: cover 1 still has index 1 and therefore loads BookB, not BookA.
TEST_F(NameSelectorTest, AnEmptyRelayEntryIsSkipped) {
    MakeSelector({nullptr, covers[1].relay}, {"BookA", "BookB"});
    covers[1].Found();
    ASSERT_TRUE(selector->asyncOperation);
    EXPECT_EQ(selector->asyncOperation->sceneName, "BookB");
}

} // namespace
} // namespace folio::test
