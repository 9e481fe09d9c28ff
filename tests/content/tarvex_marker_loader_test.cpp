/*
 * Tests a loader that puts a model under an image target when the target's relay reports it found.
 * Relays and templates are paired by index, and at most one model exists at a time across the
 * targets. Whether a model outlives the loss of its own target depends on one flag, so most cases
 * are a table of transitions run with either setting. Reports enter through the relays, the loader
 * reacts through its listeners, and the tests read the result from the scene, the loader's handle
 * and two event counters.
 */
#include "content/tarvex_marker_loader.h"
#include "content_test_util.h"

#include <gtest/gtest.h>

namespace folio::test {
namespace {

struct MarkerLoaderFixture : ::testing::Test {
    World world;
    GameObject* scene = nullptr;
    std::vector<GameObject*> targets;
    std::vector<TargetEventRelay*> relays;
    TarvexMarkerLoader* loader = nullptr;
    int foundAll = 0;
    int lostAll = 0;

    // Two targets with a model each unless told otherwise; the loader is spawned but no frame ran.
    void Build(bool destroyOnLost, std::vector<std::shared_ptr<Template>> models, size_t n = 2) {
        // Everything is wired before the spawn, because the loader compares the two lengths and
        // hooks up its listeners then. Targets and loader share one parent, so a single call can
        // spawn them or tear them down.
        scene = &world.CreateObject("Scene");
        for (size_t i = 0; i < n; ++i) {
            GameObject& t = world.CreateObject("Target" + std::to_string(i), scene);
            t.AddComponent<ImageTarget>();
            relays.push_back(t.AddComponent<TargetEventRelay>());
            targets.push_back(&t);
        }
        GameObject& l = world.CreateObject("Loader", scene);
        loader = l.AddComponent<TarvexMarkerLoader>();
        loader->isLostMarkerModelDestroy = destroyOnLost;
        for (auto* r : relays)
            loader->targetEventRelays.push_back(r);
        loader->modelPrefabs = std::move(models);
        loader->OnTargetFoundAll.AddDataListener([this] { ++foundAll; });
        loader->OnTargetLostAll.AddDataListener([this] { ++lostAll; });
        world.Spawn(*scene);
    }
    void Build(bool destroyOnLost) {
        // The first template has a placement that differs from the default, so a test can tell
        // whether the model took it over.
        auto model0 = MakeTemplate(Node("Model0"));
        model0->root.position = {0, 0.5f, 0};
        model0->root.scale = {2, 2, 2};
        Build(destroyOnLost, {model0, MakeTemplate(Node("Model1"))});
    }
    // A report in its own frame, as the tracker makes them.
    void Report(int index, bool found) {
        // The step after the report matters: a destroyed object still counts until its frame ends,
        // so reading the scene straight away could show a model that is on its way out.
        if (found)
            relays[static_cast<size_t>(index)]->ReportFound();
        else
            relays[static_cast<size_t>(index)]->ReportLost();
        world.Step();
    }
    // Where the one model is: the index of its target, or -1.
    int ModelTarget() const {
        // Template i is looked for only under target i, by its exact name. Counting over the
        // targets, rather than stopping at the first hit, is what exposes a second model left
        // behind elsewhere.
        int where = -1;
        int count = 0;
        for (size_t i = 0; i < targets.size(); ++i) {
            size_t n = CountChildrenNamed(*targets[i], "Model" + std::to_string(i));
            count += static_cast<int>(n);
            if (n)
                where = static_cast<int>(i);
        }
        EXPECT_LE(count, 1) << "at most one model at a time";
        return where;
    }
};

struct Transition {
    const char* name;
    bool destroyOnLost;
    std::vector<std::pair<int, bool>> before; // (target, found) reports that set the state
    std::pair<int, bool> report;
    int modelAt;       // target of the model afterwards, -1 for none
    bool sameInstance; // the model present before is the one present after
    int oldIndex;
};

class MarkerLoaderTransitions : public MarkerLoaderFixture,
                                public ::testing::WithParamInterface<Transition> {};

TEST_P(MarkerLoaderTransitions, FollowsTheKeepOrReplaceRuleAndAnnouncesFirst) {
    const Transition& c = GetParam();
    Build(c.destroyOnLost);
    // Those first reports happen before the counters are sampled, so the differences below cover
    // the one report under test.
    world.Step(); // the relays report lost once at their first frame
    for (auto [index, found] : c.before)
        Report(index, found);
    HandleId before = loader->obj.Id();
    int found0 = foundAll, lost0 = lostAll;

    Report(c.report.first, c.report.second);

    EXPECT_EQ(ModelTarget(), c.modelAt);
    EXPECT_EQ(loader->obj.Get() != nullptr, c.modelAt >= 0);
    // With no model beforehand there is no identity to compare, and the row's sameInstance value
    // is not looked at.
    if (before) {
        EXPECT_EQ(loader->obj.Get() && loader->obj.Id() == before, c.sameInstance);
    }
    EXPECT_EQ(loader->oldIndex, c.oldIndex);
    EXPECT_EQ(foundAll - found0, c.report.second ? 1 : 0);
    EXPECT_EQ(lostAll - lost0, c.report.second ? 0 : 1);
}

// In the case names K is the target that holds the model and J is the other one. LostJKeeping
// shows the least obvious rule: target 0 holds the model, target 1 reports lost, and the model
// goes although the flag says to keep it, while oldIndex stays 0. FoundKAgainReplacing leaves a
// model at the same target but as a new instance. When nothing was ever found, oldIndex is -1.
INSTANTIATE_TEST_SUITE_P(
    Table, MarkerLoaderTransitions,
    ::testing::Values(Transition{"NoModelFoundJ", true, {}, {1, true}, 1, false, 1},
                      Transition{"NoModelFoundJKeeping", false, {}, {1, true}, 1, false, 1},
                      Transition{"FoundKAgainKeeping", false, {{0, true}}, {0, true}, 0, true, 0},
                      Transition{"FoundKAgainReplacing", true, {{0, true}}, {0, true}, 0, false, 0},
                      Transition{"FoundJKeeping", false, {{0, true}}, {1, true}, 1, false, 1},
                      Transition{"FoundJReplacing", true, {{0, true}}, {1, true}, 1, false, 1},
                      Transition{"LostKKeeping", false, {{0, true}}, {0, false}, 0, true, 0},
                      Transition{"LostKReplacing", true, {{0, true}}, {0, false}, -1, false, 0},
                      Transition{"LostJKeeping", false, {{0, true}}, {1, false}, -1, false, 0},
                      Transition{"LostJReplacing", true, {{0, true}}, {1, false}, -1, false, 0},
                      Transition{"NoModelLost", false, {}, {0, false}, -1, false, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MarkerLoaderFixture, AtStartEachRelayOutOfViewRaisesTheAnyLostEventOnce) {
    Build(true);
    world.Step();
    // The second step shows that the start reports are not repeated: two relays give two events in
    // total.
    world.Step();
    EXPECT_EQ(lostAll, 2);
    EXPECT_EQ(foundAll, 0);
    EXPECT_EQ(ModelTarget(), -1);
}

TEST_F(MarkerLoaderFixture, KeepingModelSurvivesLostAndFoundOfItsTarget) {
    Build(false);
    world.Step();
    // Drops the two lost events of the first frame, so that only the one reported below is
    // counted.
    lostAll = 0;
    Report(0, true);
    HandleId first = loader->obj.Id();
    Report(0, false);
    Report(0, true);
    EXPECT_EQ(loader->obj.Id(), first);
    EXPECT_EQ(foundAll, 2);
    EXPECT_EQ(lostAll, 1);
}

TEST_F(MarkerLoaderFixture, ReplacingModelIsMadeAtEachFoundAndEndsAtLost) {
    Build(true);
    world.Step();
    Report(0, true);
    HandleId first = loader->obj.Id();
    Report(0, false);
    EXPECT_EQ(ModelTarget(), -1);
    Report(0, true);
    EXPECT_EQ(ModelTarget(), 0);
    // A model is back at the same target, yet the handle differs, which proves it was made anew
    // and not merely shown again.
    EXPECT_NE(loader->obj.Id(), first);
}

TEST_F(MarkerLoaderFixture, ModelKeepsItsTemplateNameAndPlacementUnderTheTarget) {
    Build(true);
    // Moving the target away from the origin separates local from world placement: the model must
    // keep the template's values relative to its parent instead of being shifted by 5.
    targets[0]->SetLocalPosition({5, 0, 0});
    world.Step();
    Report(0, true);
    GameObject* model = loader->obj.Get();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->Name(), "Model0");
    EXPECT_EQ(model->Parent(), targets[0]);
    EXPECT_EQ(model->LocalPosition(), (Vector3{0, 0.5f, 0}));
    EXPECT_EQ(model->LocalScale(), (Vector3{2, 2, 2}));
}

TEST_F(MarkerLoaderFixture, TwoTargetsInViewShowOnlyTheLastFoundAndLoseItWithTheOther) {
    Build(false);
    world.Step();
    Report(0, true);
    // The second found report moves the only model from target 0 to target 1, although target 0
    // has not been lost.
    Report(1, true);
    EXPECT_EQ(ModelTarget(), 1);
    Report(0, false);
    EXPECT_EQ(ModelTarget(), -1) << "a lost report of another target ends the model";
}

TEST_F(MarkerLoaderFixture, EmptyTemplateEntryLogsAndLeavesNoModel) {
    Build(false, {MakeTemplate(Node("Model0")), nullptr});
    world.Step();
    Report(0, true);
    Report(1, true);
    EXPECT_EQ(ModelTarget(), -1);
    EXPECT_EQ(world.Log().Count("Not link Prefab!"), 1u);
    // The index advances to the target just found even though its template is empty and no model
    // could be made. The lost report that follows adds no log line.
    EXPECT_EQ(loader->oldIndex, 1);
    Report(1, false);
    Report(1, true);
    EXPECT_EQ(world.Log().Count("Not link Prefab!"), 2u) << "one line per found report";
}

// The destroyed model counts as present until the frame ends: its own target found again in that
// frame makes no second one, so the target is tracked without a model for that frame.
TEST_F(MarkerLoaderFixture, ModelDestroyedEarlierInTheFrameStillCountsUntilTheFrameEnds) {
    Build(false);
    world.Step();
    Report(0, true);
    // The relays are called directly here, since Report would end the frame between the two
    // events. Target 0's handle still resolves after the first call, so the second takes the keep
    // path and the model then disappears with the frame.
    relays[1]->ReportLost(); // ends target 0's model
    relays[0]->ReportFound();
    EXPECT_EQ(loader->obj.Get(), targets[0]->FindChild("Model0"));
    world.Step();
    EXPECT_EQ(ModelTarget(), -1);
    EXPECT_EQ(loader->obj.Get(), nullptr);
    Report(0, true);
    EXPECT_EQ(ModelTarget(), 0) << "the next found report makes one";
}

TEST_F(MarkerLoaderFixture, DifferentLengthsLogOnceAndLeaveTheLoaderInert) {
    // One template stands against two targets. The mismatch is logged during the spawn, before a
    // frame has run, and the loader adds no listeners.
    Build(true, {MakeTemplate(Node("Model0"))});
    EXPECT_EQ(world.Log().Count("Not the same number of markers and models!"), 1u);
    EXPECT_TRUE(loader->isError);
    EXPECT_EQ(relays[0]->OnTargetFound.ListenerCount(), 0u);
    int foreign = 0;
    struct Counter {
        int* n;
        void Hit() { ++*n; }
    } counter{&foreign};
    relays[0]->OnTargetFound.AddListener(Listener<>::Of<&Counter::Hit>(&counter, nullptr));
    world.Step();
    Report(0, true);
    EXPECT_EQ(foundAll + lostAll, 0);
    EXPECT_EQ(ModelTarget(), -1);
    // A loader that never hooked up its listeners must not clear the relays on its way out either,
    // so the listener added above is still counted.
    loader->Destroy();
    world.Step();
    EXPECT_EQ(relays[0]->OnTargetFound.ListenerCount(), 1u) << "nothing is cleared";
}

TEST_F(MarkerLoaderFixture, EmptyArraysAddNothingAndRaiseNothing) {
    // Zero relays and zero templates have equal lengths, so this is not an error. The target added
    // next has no relay, and the loader takes no notice of it.
    Build(true, {}, 0);
    GameObject& other = world.CreateObject("Other");
    other.AddComponent<ImageTarget>();
    world.Spawn(other);
    world.Step();
    EXPECT_TRUE(world.Log().Lines().empty());
    EXPECT_FALSE(loader->isError);
    EXPECT_EQ(foundAll + lostAll, 0);
}

TEST_F(MarkerLoaderFixture, DestructionClearsEveryCodeListenerOfTheRelaysButNotDataOnes) {
    Build(true);
    int foreign = 0, wired = 0;
    struct Counter {
        int* n;
        void Hit() { ++*n; }
    } counter{&foreign};
    relays[1]->OnTargetFound.AddListener(Listener<>::Of<&Counter::Hit>(&counter, nullptr));
    relays[1]->OnTargetFound.AddDataListener([&] { ++wired; });
    world.Step();
    // Only the loader's object is destroyed; the relays live on and can be inspected and used
    // afterwards.
    loader->Object().Destroy();
    world.Step();
    EXPECT_EQ(relays[0]->OnTargetFound.ListenerCount(), 0u);
    EXPECT_EQ(relays[0]->OnTargetLost.ListenerCount(), 0u);
    EXPECT_EQ(relays[1]->OnTargetFound.ListenerCount(), 0u) << "also listeners of others";
    // Listeners run within the report itself, so the counters can be read without another step.
    // The code listener is gone and stays at 0, while the one wired as data still fires.
    relays[1]->ReportFound();
    EXPECT_EQ(foreign, 0);
    EXPECT_EQ(wired, 1);
}

TEST_F(MarkerLoaderFixture, TearingDownTheWholeSceneWithItsRelaysIsSafe) {
    Build(true);
    world.Step();
    Report(0, true);
    // Destroying the common parent takes the loader, its relays and the current model down
    // together, so the loader's cleanup has to cope with relays that are being destroyed in the
    // same pass.
    scene->Destroy();
    world.Step();
    EXPECT_EQ(world.Find("/Scene"), nullptr);
}

} // namespace
} // namespace folio::test
