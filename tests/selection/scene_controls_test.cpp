/*
 * Checks the small scene components: buttons that load a scene or quit, a load at each enable, a
 * delayed restart, an orientation switch and a version label. Each test builds its component in a
 * fresh world, sets the fields before Spawn because creation and enabling already act on them,
 * then drives it by taps, enabling or time. The tests separate what happens inside a call, at
 * spawning and at the next step, since listeners and loads differ in this. Restart tests count
 * requests through a loader's OnStart.
 */
#include "platform/engine/controls.h"
#include "selection/exit_app_button.h"
#include "selection/load_scene_button.h"
#include "selection/load_scene_plexa_active.h"
#include "selection/restart_scene_time_wait.h"
#include "selection/screen_orientation_switcher.h"
#include "selection/version_check_info.h"
#include "selection_fixture.h"

namespace folio::test {
namespace {

using StowixSceneLoader::StartSceneAddressLoader;

struct ControlsTest : SelectionWorld {
    // "Book" becomes a built-in scene that can really open. "Nope", used further down, stays
    // unregistered, so loading it gives no operation.
    void SetUp() override { world.SceneLoader().Register("Book", MarkerScene("BookRoot")); }
    // Spawns the button at once, so it is live before a component that listens to it is created.
    Button* MakeButton(const std::string& name) {
        GameObject& o = world.CreateObject(name);
        auto* b = o.AddComponent<Button>();
        world.Spawn(o);
        return b;
    }
};

TEST_F(ControlsTest, LoadSceneButtonStartsANewLoadAtEachClick) {
    Button* button = MakeButton("Button");
    GameObject& o = world.CreateObject("Loader");
    auto* c = o.AddComponent<LoadSceneButton>();
    c->clickButton = button;
    c->NameLoadScene = "Book";
    world.Spawn(o);
    EXPECT_EQ(button->onClick.ListenerCount(), 1u) << "added at creation";
    EXPECT_FALSE(c->asyncOperation);
    button->Tap();
    // Held in a local variable because the second tap replaces the component's handle, and the
    // comparison needs the old one.
    auto first = c->asyncOperation;
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->allowSceneActivation);
    EXPECT_EQ(first->mode, LoadSceneMode::Single);
    button->Tap();
    EXPECT_NE(c->asyncOperation, first);
    // The load is in Single mode, so this step replaces the scene that holds the button and the
    // loader. Their pointers must not be used after it.
    world.Step();
    EXPECT_TRUE(SceneOpen("Book"));
}

TEST_F(ControlsTest, LoadSceneButtonRemovesItsListenerAndOnlyItsOwn) {
    Button* button = MakeButton("Button");
    GameObject& o = world.CreateObject("Loaders");
    auto* a = o.AddComponent<LoadSceneButton>();
    auto* b = o.AddComponent<LoadSceneButton>();
    a->clickButton = b->clickButton = button;
    a->NameLoadScene = b->NameLoadScene = "Nope";
    world.Spawn(o);
    // Destroys one component, not the object. Its neighbour listens to the same button and must
    // keep its listener.
    a->Destroy();
    world.Step();
    EXPECT_EQ(button->onClick.ListenerCount(), 1u);
    button->Tap();
    EXPECT_FALSE(b->asyncOperation) << "an unknown scene gives no operation";
}

TEST_F(ControlsTest, LoadSceneButtonOutlivingItsButtonIsDestroyedQuietly) {
    Button* button = MakeButton("Button");
    GameObject& o = world.CreateObject("Loader");
    o.AddComponent<LoadSceneButton>()->clickButton = button;
    world.Spawn(o);
    // The button goes first, so the component's own clean-up meets a reference whose target no
    // longer exists. The test passes if nothing crashes.
    button->Object().Destroy();
    world.Step();
    o.Destroy();
    world.Step();
    SUCCEED();
}

TEST_F(ControlsTest, LoadScenePlexaActiveLoadsAtEachEnable) {
    GameObject& o = world.CreateObject("Auto");
    auto* c = o.AddComponent<LoadScenePlexaActive>();
    c->NameLoadScene = "Nope";
    world.Spawn(o);
    EXPECT_FALSE(c->asyncOperation);
    // The name is read at each enable: spawning tried "Nope" and got no operation, and switching
    // the object off and on now tries "Book".
    c->NameLoadScene = "Book";
    o.SetActive(false);
    o.SetActive(true);
    ASSERT_TRUE(c->asyncOperation);
    EXPECT_TRUE(c->asyncOperation->allowSceneActivation);
    EXPECT_EQ(c->asyncOperation->sceneName, "Book");
}

// Restarts go through the loader here (its OnStart counts them): a built-in load would replace the
// scene that holds the component under test.
struct RestartTest : ControlsTest {
    RestartSceneTimeWait* restart = nullptr;
    StartSceneAddressLoader* loader = nullptr;
    int requests = 0;

    // With remoteLoad the restart goes through the loader, otherwise through the built-in scenes.
    // No remote package is added in these tests, so the loader's run can't open a scene that would
    // replace the component.
    void Make(float timeWait, bool remoteLoad = true) {
        GameObject& o = world.CreateObject("Restart");
        loader = o.AddComponent<StartSceneAddressLoader>();
        // An automatic start would raise OnStart too and add a request that no restart made.
        loader->isAutoStartLoadScene = false;
        loader->OnStart.AddDataListener([this] { ++requests; });
        restart = o.AddComponent<RestartSceneTimeWait>();
        restart->timeWait = timeWait;
        restart->nameScene = "Book";
        restart->isLoadSceneAddress = remoteLoad;
        restart->startSceneAddressLoader = loader;
        world.Spawn(o);
    }
};

TEST_F(RestartTest, DefaultWaitIsFiveSeconds) {
    GameObject& o = world.CreateObject("R");
    EXPECT_FLOAT_EQ(o.AddComponent<RestartSceneTimeWait>()->timeWait, 5.0f);
}

TEST_F(RestartTest, TwoCallsWithinTheWaitGiveOneLoadTimedFromTheFirst) {
    Make(1.0f);
    restart->RestartSceneTime(); // t = 0
    StepUntil(0.5);
    // Ignored, because a wait is already running. Had it restarted the wait, the load would come
    // at 1.5 s instead of 1 s.
    restart->RestartSceneTime();
    StepUntil(1.0 - 1.0 / 60);
    EXPECT_EQ(requests, 0);
    world.Step();
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(loader->SceneName, "Book");
    EXPECT_TRUE(restart->coroutine) << "stays set: spent";
    // Runs past 1.5 s, when a second wait begun by the second call would have ended.
    StepUntil(3.0);
    EXPECT_EQ(requests, 1);
}

TEST_F(RestartTest, ASpentRestartIgnoresFurtherCalls) {
    Make(0.5f);
    restart->RestartSceneTime();
    StepUntil(0.5);
    ASSERT_EQ(requests, 1);
    // The first wait is over and its load requested, yet the component takes no new call until it
    // has been disabled, as a later test shows.
    restart->RestartSceneTime();
    StepUntil(2.0);
    EXPECT_EQ(requests, 1);
}

TEST_F(RestartTest, DisablingWhileWaitingCancelsAndTheNextCallWaitsInFull) {
    Make(1.0f);
    restart->RestartSceneTime();
    StepUntil(0.5);
    restart->SetEnabled(false);
    EXPECT_FALSE(restart->coroutine);
    StepUntil(1.5);
    EXPECT_EQ(requests, 0);
    restart->SetEnabled(true);
    restart->RestartSceneTime(); // t = 1.5
    // A full second counted from the call at 1.5 s. Resuming the cancelled wait with its remaining
    // 0.5 s would load at 2 s and fail here.
    StepUntil(2.5 - 1.0 / 60);
    EXPECT_EQ(requests, 0);
    world.Step();
    EXPECT_EQ(requests, 1);
}

TEST_F(RestartTest, DisablingASpentRestartMakesItReady) {
    Make(0.0f);
    restart->RestartSceneTime();
    world.Step();
    ASSERT_EQ(requests, 1);
    // Disabling clears the spent state, so the next call brings the count to 2, where without it
    // the call would be ignored.
    restart->SetEnabled(false);
    restart->SetEnabled(true);
    restart->RestartSceneTime();
    world.Step();
    EXPECT_EQ(requests, 2);
}

TEST_F(RestartTest, ZeroWaitLoadsAtTheNextStepNotInsideTheCall) {
    Make(0.0f);
    restart->RestartSceneTime();
    // Even a wait of 0 leaves the request to the routine's next step, so a caller can't count on
    // the load having started when the call returns.
    EXPECT_EQ(requests, 0);
    world.Step();
    EXPECT_EQ(requests, 1);
}

TEST_F(RestartTest, TheWaitIsReadWhenTheRoutineStarts) {
    Make(1.0f);
    restart->RestartSceneTime();
    // Comes too late for the running wait, which took 1 s at the call. The load still arrives at 1
    // s, not at 10.
    restart->timeWait = 10.0f;
    StepUntil(1.0);
    EXPECT_EQ(requests, 1);
}

TEST_F(RestartTest, BuiltInRestartLoadsTheNamedScene) {
    Make(0.5f, false);
    restart->RestartSceneTime();
    StepUntil(0.5);
    // The operation is checked before the next step, which opens the scene and takes the restart
    // component away with the old one.
    ASSERT_TRUE(restart->asyncOperation);
    EXPECT_TRUE(restart->asyncOperation->allowSceneActivation);
    EXPECT_EQ(requests, 0);
    world.Step();
    EXPECT_TRUE(SceneOpen("Book"));
}

TEST_F(ControlsTest, ExitButtonLogsAndQuitsOnceItsFirstFrameHasRun) {
    Button* button = MakeButton("Exit");
    GameObject& o = world.CreateObject("ExitApp");
    o.AddComponent<ExitAppButton>()->exitAppButton = button;
    world.Spawn(o);
    // A tap before the first step reaches no listener. The single "Exit App" line below therefore
    // belongs to the second tap.
    button->Tap();
    EXPECT_FALSE(world.App().QuitRequested()) << "the listener is added before the first frame";
    world.Step();
    button->Tap();
    EXPECT_EQ(world.Log().Lines(), (std::vector<std::string>{"Exit App"}));
    EXPECT_TRUE(world.App().QuitRequested());
    o.Destroy();
    world.Step();
    EXPECT_EQ(button->onClick.ListenerCount(), 0u);
}

// With setFields false the component keeps its defaults, and start and finish serve just as the
// expected values.
struct OrientationCase {
    bool setFields;
    ScreenOrientation start, finish;
};

class Orientation : public ControlsTest, public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(Orientation, SetAtCreationAndAgainAtDestruction) {
    const OrientationCase& c = GetParam();
    // Sets a known orientation before the count is read, so this change isn't part of the
    // difference checked at the end.
    world.App().SetOrientation(ScreenOrientation::Portrait);
    const int before = world.App().OrientationChanges();
    GameObject& o = world.CreateObject("Orientation");
    auto* s = o.AddComponent<ScreenOrientationSwitcher>();
    if (c.setFields) {
        s->screenOrientationStart = c.start;
        s->screenOrientationFinish = c.finish;
    }
    world.Spawn(o);
    EXPECT_EQ(world.App().Orientation(), c.start);
    o.Destroy();
    world.Step();
    EXPECT_EQ(world.App().Orientation(), c.finish);
    // Two changes, one at creation and one at destruction. The count matters where the value can't
    // tell: in the first case both set AutoRotation, and in the second the finish equals the
    // Portrait it began with.
    EXPECT_EQ(world.App().OrientationChanges() - before, 2);
}

INSTANTIATE_TEST_SUITE_P(Values, Orientation,
                         ::testing::Values(OrientationCase{false, ScreenOrientation::AutoRotation,
                                                           ScreenOrientation::AutoRotation},
                                           OrientationCase{true, ScreenOrientation::LandscapeLeft,
                                                           ScreenOrientation::Portrait}));

TEST_F(ControlsTest, VersionLabelShowsThePrefixAndTheVersionUnchanged) {
    world.App().SetVersion("1.2");
    GameObject& o = world.CreateObject("Version");
    auto* label = o.AddComponent<Text>();
    o.AddComponent<VersionCheckInfo>()->versionText = label;
    world.Spawn(o);
    // Spawning leaves the label empty; the text is written at the first frame.
    EXPECT_EQ(label->text, "");
    world.Step();
    EXPECT_EQ(label->text, "Версия: 1.2");
}

} // namespace
} // namespace folio::test
