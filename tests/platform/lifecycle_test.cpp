/*
 * Checks the order and timing of component callbacks, then the behaviour of coroutines that a
 * component owns. The Lifecycle tests build a held tree, hand it to Spawn and compare the journal
 * with an exact sequence, clearing it between phases so that a comparison covers one phase. The
 * routine tests share a fixture whose world time moves by 0.1 per step. Counter notes the world
 * time at its resume points, so both the number and the moment of the resumes can be checked.
 */
#include "probe.h"

#include <gtest/gtest.h>

namespace folio::test {
namespace {

using Lines = std::vector<std::string>;

TEST(Lifecycle, CreationAndEnableRunParentFirstAndSkipInactiveObjects) {
    Journal j; // outlives the world, whose teardown still writes to it
    World world;
    GameObject& root = world.CreateObject("Root");
    AddProbe(root, j, "root");
    GameObject& a = world.CreateObject("A", &root);
    AddProbe(a, j, "a1");
    // Disabling the component differs from deactivating its object: a2 still gets its create step
    // on spawn, only enable and first are withheld. The probe on the inactive object gets no step
    // at all.
    AddProbe(a, j, "a2")->SetEnabled(false);
    GameObject& hidden = world.CreateObject("Hidden", &root);
    hidden.SetActive(false);
    AddProbe(hidden, j, "hidden");
    GameObject& b = world.CreateObject("B", &a);
    AddProbe(b, j, "b");
    EXPECT_TRUE(j.lines.empty()) << "a held tree runs no step";

    world.Spawn(root);
    // The walk finishes one component's create and enable before it moves to the next, so a1 is
    // enabled before a2 is even created. Children follow once their parent's components are done.
    EXPECT_EQ(j.lines, (Lines{"root.create", "root.enable", "a1.create", "a1.enable", "a2.create",
                              "b.create", "b.enable"}));

    j.lines.clear();
    world.Step();
    EXPECT_EQ(j.lines, (Lines{"root.first", "a1.first", "b.first"}));

    j.lines.clear();
    hidden.SetActive(true);
    // The create step missed at spawn is made up inside the SetActive call, without waiting for a
    // Step.
    EXPECT_EQ(j.lines, (Lines{"hidden.create", "hidden.enable"}));
}

TEST(Lifecycle, DeactivationDisablesTheSubtreeAtOnceAndReactivationEnablesAgain) {
    Journal j; // outlives the world, whose teardown still writes to it
    World world;
    GameObject& root = world.CreateObject("Root");
    GameObject& child = world.CreateObject("Child", &root);
    AddProbe(root, j, "root");
    AddProbe(child, j, "child");
    world.Spawn(root);
    j.lines.clear();

    root.SetActive(false);
    // Neither component was switched off itself; the child follows its parent's state, and the
    // disable steps also run parent first.
    EXPECT_EQ(j.lines, (Lines{"root.disable", "child.disable"}));
    EXPECT_FALSE(child.ActiveInHierarchy());
    j.lines.clear();
    root.SetActive(true);
    EXPECT_EQ(j.lines, (Lines{"root.enable", "child.enable"}));
}

TEST(Lifecycle, DestructionIsDeferredToTheEndOfTheFrameAndRefsReadNoneAfter) {
    Journal j; // outlives the world, whose teardown still writes to it
    World world;
    GameObject& root = world.CreateObject("Root");
    GameObject& child = world.CreateObject("Child", &root);
    Probe* p = AddProbe(child, j, "child");
    world.Spawn(root);
    // Uses up the first-frame step, so the journal compared below holds teardown lines only.
    world.Step();
    Ref<GameObject> childRef(&child);
    Ref<Probe> probeRef(p);
    j.lines.clear();

    child.Destroy();
    EXPECT_TRUE(childRef) << "still there until the frame ends";
    EXPECT_TRUE(j.lines.empty());
    world.Step();
    // OnFrame writes no line, so the destroying frame shows just these two, with disable before
    // destroy.
    EXPECT_EQ(j.lines, (Lines{"child.disable", "child.destroy"}));
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(probeRef);
    EXPECT_EQ(root.ChildCount(), 0u);
}

TEST(Lifecycle, DestructionStepRunsOnlyForCreatedComponents) {
    Journal j; // outlives the world, whose teardown still writes to it
    World world;
    GameObject& root = world.CreateObject("Root");
    GameObject& never = world.CreateObject("Never", &root);
    // An object inactive at spawn never reaches its create step, and the destroy step is paired
    // with create. Destroying the parent therefore removes this probe without a line.
    never.SetActive(false);
    AddProbe(never, j, "never");
    world.Spawn(root);
    root.Destroy();
    world.Step();
    EXPECT_TRUE(j.lines.empty());
}

// Hosts the two test coroutines. The values in resumes are world times, written before the first
// wait and after each wait that returns.
class Counter : public Component {
public:
    std::vector<double> resumes;
    RoutineHandle coroutine;
    bool stopInside = false;

    static void Register(TypeBuilder<Counter>&) {}

    // Makes n + 1 entries: one before each wait and one after the last. Frames(2) started at time
    // 0 gives 0, 0.1 and 0.2.
    TimedRoutine Frames(int n) {
        for (int i = 0; i < n; ++i) {
            resumes.push_back(GetWorld().Time());
            co_await WaitFrame();
        }
        resumes.push_back(GetWorld().Time());
    }
    TimedRoutine Seconds(double s) {
        resumes.push_back(GetWorld().Time());
        co_await WaitSeconds(s);
        resumes.push_back(GetWorld().Time());
        // The handle is assigned only after StartRoutine returns, while the part before the first
        // wait runs inside that call. Stopping here, after a wait, is what guarantees that the
        // handle is set. The body still runs on to its next co_await.
        if (stopInside)
            StopRoutine(coroutine);
        co_await WaitSeconds(s);
        resumes.push_back(GetWorld().Time());
    }
};

struct RoutineFixture : ::testing::Test {
    World world{0.1};
    GameObject* object = nullptr;
    Counter* counter = nullptr;
    void SetUp() override {
        object = &world.CreateObject("O");
        counter = object->AddComponent<Counter>();
        // The counter must be live before a test starts a routine on it, so the object is spawned
        // here.
        world.Spawn(*object);
    }
};

TEST_F(RoutineFixture, FirstStepRunsInsideTheStartCallAndFrameWaitsResumeNextFrame) {
    counter->coroutine = counter->StartRoutine(counter->Frames(2));
    ASSERT_EQ(counter->resumes.size(), 1u);
    world.Step();
    world.Step();
    ASSERT_EQ(counter->resumes.size(), 3u);
    EXPECT_NEAR(counter->resumes[1], 0.1, 1e-9);
    EXPECT_NEAR(counter->resumes[2], 0.2, 1e-9);
    EXPECT_EQ(world.Routines().RunningCount(), 0u);
}

TEST_F(RoutineFixture, SecondsWaitResumesAtTheFirstFrameAtOrPastTheDueTime) {
    counter->coroutine = counter->StartRoutine(counter->Seconds(0.25));
    for (int i = 0; i < 3; ++i)
        world.Step();
    // Due at 0.25, the wait is passed over by the frames at 0.1 and 0.2 and ends at 0.3. The
    // second wait is still pending, hence two entries.
    ASSERT_EQ(counter->resumes.size(), 2u);
    EXPECT_NEAR(counter->resumes[1], 0.3, 1e-9);
}

TEST_F(RoutineFixture, WaitOfZeroSecondsResumesNextFrame) {
    counter->coroutine = counter->StartRoutine(counter->Seconds(0));
    EXPECT_EQ(counter->resumes.size(), 1u);
    world.Step();
    EXPECT_EQ(counter->resumes.size(), 2u);
}

TEST_F(RoutineFixture, StopFromInsideEndsTheRoutineAtItsNextWait) {
    counter->stopInside = true;
    counter->coroutine = counter->StartRoutine(counter->Seconds(0.1));
    for (int i = 0; i < 5; ++i)
        world.Step();
    // Entries come from the start and from the first resume; the third push sits behind the wait
    // at which the stopped routine ends.
    EXPECT_EQ(counter->resumes.size(), 2u);
    EXPECT_EQ(world.Routines().RunningCount(), 0u);
}

TEST_F(RoutineFixture, DeactivationEndsRoutinesButComponentDisableDoesNot) {
    counter->coroutine = counter->StartRoutine(counter->Frames(10));
    counter->SetEnabled(false);
    world.Step();
    // One entry from the start and one from the frame that ran while the component was disabled.
    EXPECT_EQ(counter->resumes.size(), 2u);
    counter->SetEnabled(true);
    object->SetActive(false);
    world.Step();
    EXPECT_EQ(counter->resumes.size(), 2u);
    EXPECT_EQ(world.Routines().RunningCount(), 0u);
}

TEST_F(RoutineFixture, DestroyingTheOwnerEndsItsRoutines) {
    counter->coroutine = counter->StartRoutine(counter->Frames(10));
    object->Destroy();
    world.Step();
    EXPECT_EQ(world.Routines().RunningCount(), 0u);
}

} // namespace
} // namespace folio::test

namespace folio::test {
namespace {

TEST(Lifecycle, AComponentDestroyedBeforeItsFirstFrameNeverStarts) {
    Journal j;
    World world;
    GameObject& o = world.CreateObject("O");
    AddProbe(o, j, "p");
    world.Spawn(o);
    o.Destroy();
    // Drops the create and enable lines from the spawn. What remains shows that the first-frame
    // step is skipped for an object already queued for destruction.
    j.lines.clear();
    world.Step();
    EXPECT_EQ(j.lines, (Lines{"p.disable", "p.destroy"}));
}

} // namespace
} // namespace folio::test
