/*
 * Checks the remote scene loader frame by frame: look-up, download progress, completion,
 * activation and the saved mark that lets a scene start offline later. Recorder listens to the
 * loader's bound events and stores them with the frame number, so tests can compare order and
 * timing as plain text. LoaderTest builds the loader and fills an in-memory content server with
 * packages whose progress values are played back as the world steps. Single mode replaces the
 * loader's own scene, so tests that use the loader after a successful load choose Additive.
 */
#include "selection/start_scene_address_loader.h"
#include "selection_fixture.h"

#include <sstream>

namespace folio::test {
namespace {

using StowixSceneLoader::StartSceneAddressLoader;

// Records every report of a loader as "FRAME what".
struct Recorder {
    // Must be set before the first report, because Note reads the frame number from it. SetUp does
    // this.
    World* world = nullptr;
    std::vector<std::string> lines;

    void Note(const std::string& what) {
        lines.push_back(std::to_string(world->Frame()) + " " + what);
    }
    // The listeners capture this recorder's address, so it must stay in place and outlive the
    // reports.
    void Attach(StartSceneAddressLoader& l) {
        l.OnStart.AddDataListener([this] { Note("OnStart"); });
        l.onProgress.AddDataListener([this](float v) {
            // Stream output keeps the text short: 0.25 is recorded as "progress 0.25" and 1 as
            // "progress 1", the forms the tests compare with.
            std::ostringstream s;
            s << "progress " << v;
            Note(s.str());
        });
        l.onSuccess.AddDataListener([this] { Note("onSuccess"); });
        l.onFalied.AddDataListener([this] { Note("onFalied"); });
        l.onFaliedDownload.AddDataListener([this] { Note("onFaliedDownload"); });
        l.onInfoUpdate.AddDataListener([this](std::string s) { Note("info " + s); });
    }
    size_t Count(const std::string& what) const {
        size_t n = 0;
        // Drops the frame number up to the first space, then compares the whole rest: "8
        // onSuccess" counts for "onSuccess", but "onFaliedDownload" never counts for "onFalied".
        for (auto& l : lines)
            if (l.substr(l.find(' ') + 1) == what)
                ++n;
        return n;
    }
};

// Stands in for the progress display: the per-loader callback list.
class ProgressSink : public Component {
public:
    // Optional list shared with another listener, which shows the order of calls across both. Null
    // means just the values are kept.
    std::vector<std::string>* order = nullptr;
    std::vector<float> values;
    void Take(float v) {
        values.push_back(v);
        if (order)
            order->push_back("callback");
    }
    static void Register(TypeBuilder<ProgressSink>&) {}
};

struct LoaderTest : SelectionWorld {
    Recorder rec;
    StartSceneAddressLoader* loader = nullptr;
    GameObject* loaderObject = nullptr;

    // Runs once per test suite. OfflineRule inherits it, so the type is registered again for that
    // suite.
    static void SetUpTestSuite() { RegisterComponent<ProgressSink>("ProgressSink"); }
    void SetUp() override { rec.world = &world; }

    StartSceneAddressLoader* MakeLoader(bool autoStart = true,
                                        LoadSceneMode mode = LoadSceneMode::Single) {
        loaderObject = &world.CreateObject("Loader");
        loader = loaderObject->AddComponent<StartSceneAddressLoader>();
        loader->isAutoStartLoadScene = autoStart;
        loader->loadSceneMode = mode;
        // Attached before Spawn, so no report of an automatic start can be missed.
        rec.Attach(*loader);
        world.Spawn(*loaderObject);
        return loader;
    }
    void AddPackage(const std::string& key, std::vector<float> progress,
                    AsyncStatus result = AsyncStatus::Succeeded) {
        remote.Add(key,
                   {"memory://" + key, MarkerScene(key + "Root"), std::move(progress), result});
    }
    void Offline() { world.App().SetReachability(NetworkReachability::NotReachable); }
};

TEST_F(LoaderTest, SuccessfulRunFrameByFrame) {
    // The four values are read in frames 4 to 7. The second 0.5, in frame 6, raises no report, so
    // the record goes from frame 5 to frame 7, and success follows in frame 8.
    AddPackage("MainScene", {0.25f, 0.5f, 0.5f, 1.0f});
    MakeLoader();
    Steps(8);
    EXPECT_EQ(rec.lines, (std::vector<std::string>{
                             "1 OnStart",
                             "2 info Find MainScene",
                             "3 info Asset location found! memory://MainScene",
                             "3 info Downloading MainScene",
                             "4 progress 0.25",
                             "5 progress 0.5",
                             "7 progress 1",
                             "8 onSuccess",
                             "8 info Downloading 'MainScene' Succeeded",
                         }));
    EXPECT_FALSE(world.Prefs().HasKey("MainScene")) << "the mark waits one frame after done";
    EXPECT_TRUE(loader->loadRoutine);
    // This step replaces the loader's scene, so the checks below go through the world and the
    // content server and no longer through the loader.
    world.Step();
    // The mark is written and saved in the frame the activated scene replaces the loader's.
    EXPECT_EQ(world.Prefs().GetInt("MainScene", -1), 0);
    EXPECT_FALSE(world.Prefs().Dirty());
    EXPECT_TRUE(SceneOpen("MainScene"));
    EXPECT_EQ(world.Scenes().size(), 1u);
    EXPECT_NE(world.Find("/MainSceneRoot"), nullptr);
    EXPECT_EQ(remote.LoadCount("MainScene"), 1);
}

TEST_F(LoaderTest, AdditiveModeKeepsTheLoaderAndEndsItsRoutine) {
    AddPackage("MainScene", {});
    MakeLoader(true, LoadSceneMode::Additive);
    Steps(8);
    EXPECT_EQ(world.Scenes().size(), 2u);
    EXPECT_FALSE(loader->loadRoutine);
    EXPECT_TRUE(loader->downloadOperation) << "kept for the next run to release";
    // The package lists no progress, so this 1 comes from the completion itself.
    EXPECT_FLOAT_EQ(loader->Progress(), 1.0f);
}

struct OfflineCase {
    NetworkReachability reach;
    bool marked;
    bool starts;
};

class OfflineRule : public LoaderTest, public ::testing::WithParamInterface<OfflineCase> {};

TEST_P(OfflineRule, OnlyAMarkedSceneStartsWithoutInternet) {
    const OfflineCase& c = GetParam();
    AddPackage("MainScene", {});
    world.App().SetReachability(c.reach);
    // The value is 0, the same as the loader writes. The key's presence is what counts, not its
    // number.
    if (c.marked)
        world.Prefs().SetInt("MainScene", 0);
    MakeLoader();
    // Far enough for the look-up message, which a started run sends in frame 2.
    Steps(3);
    if (c.starts) {
        EXPECT_EQ(rec.Count("OnStart"), 1u);
        EXPECT_EQ(rec.Count("info Find MainScene"), 1u);
        EXPECT_EQ(rec.Count("onFaliedDownload"), 0u);
    } else {
        // A refused start sends this one report in frame 1: no OnStart and no look-up message.
        EXPECT_EQ(rec.lines, (std::vector<std::string>{"1 onFaliedDownload"}));
        EXPECT_FALSE(loader->loadRoutine);
        // More steps show that the refusal is final for this start; the loader doesn't try again
        // on its own.
        Steps(10);
        EXPECT_EQ(remote.LoadCount("MainScene"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reachability, OfflineRule,
    ::testing::Values(OfflineCase{NetworkReachability::NotReachable, false, false},
                      OfflineCase{NetworkReachability::NotReachable, true, true},
                      OfflineCase{NetworkReachability::ReachableViaCarrierDataNetwork, false, true},
                      OfflineCase{NetworkReachability::ReachableViaLocalAreaNetwork, false, true}));

TEST_F(LoaderTest, AFirstOnlineLoadLetsTheSameSceneStartOfflineLater) {
    AddPackage("Book", {});
    // Additive mode keeps the loader alive for its second run.
    MakeLoader(false, LoadSceneMode::Additive);
    loader->Load("Book");
    Steps(10);
    ASSERT_TRUE(world.Prefs().HasKey("Book"));
    Offline();
    rec.lines.clear();
    // Called without a name, so it takes "Book" from the call before. OnStart is raised inside the
    // call, before any step.
    loader->Load();
    EXPECT_EQ(rec.Count("OnStart"), 1u);
    EXPECT_EQ(rec.Count("onFaliedDownload"), 0u);
    // The release belongs to the new run's routine, not to the call, so it shows up after the next
    // step.
    EXPECT_EQ(remote.ReleaseCount(), 0);
    world.Step();
    EXPECT_EQ(remote.ReleaseCount(), 1) << "the earlier scene load is released by the new run";
}

TEST_F(LoaderTest, LookupFailureReportsNotFoundAndWritesNoMark) {
    // No package was added, so the look-up itself fails, one frame after it began.
    MakeLoader();
    Steps(12);
    EXPECT_EQ(rec.lines, (std::vector<std::string>{
                             "1 OnStart",
                             "2 info Find MainScene",
                             "3 info Asset location for MainScene has not been found!",
                             "3 onFaliedDownload",
                         }));
    EXPECT_TRUE(loader->loadRoutine) << "the handle stays set after a failed look-up";
    EXPECT_FALSE(world.Prefs().HasKey("MainScene"));
    EXPECT_EQ(remote.LoadCount("MainScene"), 0);
}

// The mark records that a load ran to its end, not that it succeeded. After this failure the same
// scene may therefore start offline, which the second half checks.
TEST_F(LoaderTest, LoadFailureRaisesFailedAndStillWritesTheMark) {
    AddPackage("MainScene", {0.5f}, AsyncStatus::Failed);
    MakeLoader();
    Steps(10);
    EXPECT_EQ(rec.Count("onFalied"), 1u);
    EXPECT_EQ(rec.Count("onSuccess"), 0u);
    EXPECT_EQ(rec.Count("info Downloading MainScene FAILED! operation.Status: Failed"), 1u);
    EXPECT_EQ(world.Scenes().size(), 1u) << "nothing activated";
    EXPECT_TRUE(world.Prefs().HasKey("MainScene"));

    Offline();
    rec.lines.clear();
    loader->StartLoading();
    // Still frame 10, as no step has run since. OnStart without onFaliedDownload means the offline
    // start was accepted.
    EXPECT_EQ(rec.lines, (std::vector<std::string>{"10 OnStart"}));
}

TEST_F(LoaderTest, StartLoadingTwiceInOneFrameRunsOnlyTheSecondRoutine) {
    AddPackage("MainScene", {});
    MakeLoader(false, LoadSceneMode::Additive);
    loader->StartLoading();
    loader->StartLoading();
    // Each call raises OnStart at once, but the second also replaces the routine of the first.
    // After the steps there is one look-up, one load and one success.
    EXPECT_EQ(rec.Count("OnStart"), 2u);
    Steps(8);
    EXPECT_EQ(rec.Count("info Find MainScene"), 1u);
    EXPECT_EQ(rec.Count("onSuccess"), 1u);
    EXPECT_EQ(remote.LoadCount("MainScene"), 1);
}

TEST_F(LoaderTest, StopLoadingDuringTheLoadStopsProgressButNotTheLoad) {
    AddPackage("MainScene", {0.2f, 0.4f, 0.6f, 0.8f});
    MakeLoader(true, LoadSceneMode::Additive);
    Steps(4); // first progress value reported in frame 4
    // Ends the routine that passes on progress and writes the mark. The load and its completion
    // listener go on, so success and activation still come while 0.4 and the mark do not.
    loader->StopLoading();
    EXPECT_FALSE(loader->loadRoutine);
    Steps(10);
    EXPECT_EQ(rec.Count("progress 0.2"), 1u);
    EXPECT_EQ(rec.Count("progress 0.4"), 0u);
    EXPECT_EQ(rec.Count("onSuccess"), 1u);
    EXPECT_TRUE(SceneOpen("MainScene")) << "activation is still requested";
    EXPECT_FALSE(world.Prefs().HasKey("MainScene"));
}

TEST_F(LoaderTest, LoaderDestroyedBeforeTheMarkWritesNothing) {
    AddPackage("MainScene", {0.5f, 1.0f});
    MakeLoader();
    // Frame 4 is in the middle of the load, after the first progress value and before completion.
    Steps(4);
    loaderObject->Destroy();
    Steps(10);
    EXPECT_FALSE(world.Prefs().HasKey("MainScene"));
    EXPECT_EQ(rec.Count("onSuccess"), 0u) << "a destroyed loader hears no completion";
}

TEST_F(LoaderTest, ProgressRaisesBoundEventThenCallbacksAndOnlyOnChange) {
    MakeLoader(false);
    auto* sink = loaderObject->AddComponent<ProgressSink>();
    std::vector<std::string> order;
    sink->order = &order;
    loader->onProgress.AddDataListener([&](float) { order.push_back("event"); });
    // Added after the bound event's listener, but the order checked below is the loader's own: it
    // raises onProgress first and then the callback list.
    loader->onProgressEvent.Add(Listener<float>::Of<&ProgressSink::Take>(sink));

    // Progress starts at 0, so the first value is no change, and neither is the second 0.3. Two
    // values remain, each giving "event" then "callback".
    for (float v : {0.0f, 0.3f, 0.3f, 0.7f})
        loader->SetProgress(v);
    EXPECT_EQ(sink->values, (std::vector<float>{0.3f, 0.7f}));
    EXPECT_EQ(order, (std::vector<std::string>{"event", "callback", "event", "callback"}));

    // The listener passed here is a new one that matches the added one by object and method, so
    // callers needn't keep the original.
    loader->onProgressEvent.Remove(Listener<float>::Of<&ProgressSink::Take>(sink));
    loader->SetProgress(0.9f);
    EXPECT_EQ(sink->values.size(), 2u);
    EXPECT_EQ(rec.Count("progress 0.9"), 1u);
}

TEST_F(LoaderTest, ProgressIsNotResetBetweenLoads) {
    AddPackage("A", {0.5f});
    AddPackage("B", {0.5f});
    MakeLoader(false, LoadSceneMode::Additive);
    loader->Load("A");
    // A reports 0.5 and then 1 and leaves progress at 1. B then reports 0, 0.5 and 1, which gives
    // the counts checked below.
    Steps(8);
    EXPECT_EQ(rec.Count("progress 0"), 0u) << "a first report of 0 raises nothing";
    ASSERT_FLOAT_EQ(loader->Progress(), 1.0f);
    loader->Load("B");
    Steps(8);
    EXPECT_EQ(rec.Count("progress 0"), 1u) << "B opens at 0, which differs from A's last 1";
    EXPECT_EQ(rec.Count("progress 0.5"), 2u);
    EXPECT_EQ(rec.Count("progress 1"), 2u);
}

TEST_F(LoaderTest, LoadWithANameKeepsItForTheNextLoad) {
    AddPackage("Book", {});
    MakeLoader(false, LoadSceneMode::Additive);
    loader->Load("Book");
    EXPECT_EQ(loader->SceneName, "Book");
    Steps(8);
    // The name given to the earlier call replaced the default scene name, so "Book" is loaded
    // twice and "MainScene" not at all.
    loader->Load();
    Steps(8);
    EXPECT_EQ(remote.LoadCount("Book"), 2);
    EXPECT_EQ(remote.LoadCount("MainScene"), 0);
}

TEST_F(LoaderTest, AutoStartOffWaitsForACall) {
    AddPackage("MainScene", {});
    MakeLoader(false);
    Steps(5);
    EXPECT_TRUE(rec.lines.empty());
}

// A content system whose look-ups succeed without naming any location.
class NoLocationRemote : public MemoryRemoteContent {
public:
    using MemoryRemoteContent::MemoryRemoteContent;
    std::shared_ptr<LocationsOperation> LoadResourceLocations(const std::string&) override {
        auto op = std::make_shared<LocationsOperation>();
        // Finished before it is returned. The fixture polls just its own server, so an operation
        // left pending here would not be completed.
        op->Succeed({});
        return op;
    }
};

TEST_F(LoaderTest, ALookupWithoutLocationsCountsAsNotFound) {
    NoLocationRemote empty(world);
    world.SetRemote(&empty);
    MakeLoader();
    Steps(4);
    // The answer is ready at once, so the failure is reported in frame 2, together with the
    // look-up message, rather than in frame 3.
    EXPECT_EQ(rec.lines, (std::vector<std::string>{
                             "1 OnStart",
                             "2 info Find MainScene",
                             "2 info Asset location for MainScene has not been found!",
                             "2 onFaliedDownload",
                         }));
}

TEST_F(LoaderTest, WithoutAContentSystemTheSceneIsNotFound) {
    // With no content system set, the loader reports the same not-found messages as for an unknown
    // scene.
    world.SetRemote(nullptr);
    MakeLoader();
    Steps(3);
    EXPECT_EQ(rec.Count("info Asset location for MainScene has not been found!"), 1u);
    EXPECT_EQ(rec.Count("onFaliedDownload"), 1u);
}

TEST_F(LoaderTest, WritesNothingToTheDebugLog) {
    AddPackage("MainScene", {0.5f}, AsyncStatus::Failed);
    MakeLoader();
    Steps(10);
    Offline();
    // Offline and without a mark, so this start is refused. Together with the failed load above,
    // it covers two failure paths that must report through events and leave the log empty.
    loader->Load("Other");
    EXPECT_TRUE(world.Log().Lines().empty());
}

} // namespace
} // namespace folio::test
