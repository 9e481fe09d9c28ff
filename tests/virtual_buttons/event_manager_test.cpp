/*
 * Simulates button presses frame by frame and checks which press a manager turns into light and
 * sound. A tap on a twin reaches the manager as a press; the first taken press starts a wait of
 * 0.75 s, later ones join its list, and at the end the last entry plays and the list is emptied.
 * The fixture's objects are shared by the helpers, and time moves on only when a test steps the
 * world, so a press has no visible result until enough frames have run.
 */
#include "content/page_player.h"
#include "vb_fixture.h"
#include "virtual_buttons/virtual_button_event_manager.h"

namespace folio::test {
namespace {

using Lines = std::vector<std::string>;

// Buttons pressed through their on-screen twins (stored mode MANUAL_CLICK), each with a sound of
// `clipLength` seconds and a view on a child object; one manager with its audio source.
struct ManagerTest : VbTest {
    // Long enough to be still sounding after Steps(50): 50 frames of 1/60 s are about 0.83 s, so
    // the clip started at 0.75 s has some 1.9 s left.
    static constexpr double kClipLength = 2.0;
    std::shared_ptr<VirtualButtonSetting> setting = Setting({Color{1, 0, 0, 1}, Color{0, 1, 0, 1}});
    VirtualButtonEventManager* manager = nullptr;
    AudioSource* audio = nullptr;
    GameObject* page = nullptr;

    struct Pressable {
        VirtualButton* vb;
        Button* twin;
        ViewVirtualButton* view;
        std::shared_ptr<AudioClip> clip;
        // Counts how often the view raised OnEvent, which the tests read as the number of times
        // the button lit up.
        int lit = 0;
    };
    // Held by pointer because the view's listener and the references handed out by Add point at
    // the element; growth of the vector must not move it.
    std::vector<std::unique_ptr<Pressable>> buttons;

    void SetUp() override {
        GameObject& m = world.CreateObject("Manager");
        audio = m.AddComponent<AudioSource>();
        // The source must stay silent by itself, so that PlayCount shows the manager's plays
        // alone.
        audio->playOnAwake = false;
        manager = m.AddComponent<VirtualButtonEventManager>();
        manager->audioSourceVB = audio;
        manager->setting = setting;
        page = &Page("Page");
        Activator(*page, true);
        world.Spawn(m);
        world.Spawn(*page);
        Add("A");
        Add("B");
        // Runs the first frames of everything built above; the log is then emptied so that tests
        // compare only the lines written by their own presses.
        world.Step();
        world.Log().Clear();
    }
    Pressable& Add(const std::string& name) {
        auto p = std::make_unique<Pressable>();
        GameObject& ui = world.CreateObject("Twin" + name);
        p->twin = ui.AddComponent<Button>();
        GameObject& o = world.CreateObject(name, page);
        p->vb = o.AddComponent<VirtualButton>();
        // The mode, the twin, the clip and the view's references are all filled in before Spawn,
        // so start-up code finds them set.
        p->vb->stateClickButton = StateClickButton::MANUAL_CLICK;
        p->vb->manualButton = p->twin;
        p->clip = Clip("audio/" + name + ".wav", kClipLength);
        o.AddComponent<AudioClipVirtualButton>()->audioClip = p->clip;
        GameObject& lamp = world.CreateObject("Lamp", &o);
        auto* renderer = lamp.AddComponent<MeshRenderer>();
        p->view = lamp.AddComponent<ViewVirtualButton>();
        p->view->rendererMy = renderer;
        p->view->setting = setting;
        // Taken before the unique_ptr is moved into the vector; the move leaves the object where
        // it is, so the captured address stays valid.
        Pressable* raw = p.get();
        p->view->OnEvent.AddDataListener([raw] { ++raw->lit; });
        world.Spawn(ui);
        world.Spawn(o);
        buttons.push_back(std::move(p));
        return *buttons.back();
    }
    Pressable& Btn(size_t i) { return *buttons[i]; }
    // A failed assertion here leaves this helper only; the calling test runs on.
    void Press(size_t i) { ASSERT_TRUE(Btn(i).twin->Tap()); }
    const std::shared_ptr<AudioClip>& Playing() const { return audio->clip; }
};

// Press A comes at t0 and B at t0 + 0.3. The wait ends at t0 + 0.75, not at t0 + 1.05, so a later
// press joins the running wait without extending it.
TEST_F(ManagerTest, OnlyThePressCollectedLastPlaysOnceAtTheEndOfTheWait) {
    double t0 = world.Time();
    Press(0);
    StepTo(t0 + 0.3);
    Press(1);
    EXPECT_EQ(manager->trackOnlyVirtualButton.virtualButtons.size(), 2u);
    EXPECT_FALSE(manager->trackOnlyVirtualButton.IsOnly());
    // One frame short of the end, so that the single Step below is the one that plays.
    StepTo(t0 + 0.75 - 1.0 / 60);
    EXPECT_EQ(Btn(1).lit, 0) << "the wait counts from the first press";
    world.Step();
    EXPECT_EQ(Btn(0).lit, 0);
    EXPECT_EQ(Btn(1).lit, 1);
    EXPECT_EQ(Playing(), Btn(1).clip);
    EXPECT_EQ(audio->PlayCount(), 1);
    EXPECT_TRUE(audio->IsPlaying());
    EXPECT_EQ(manager->virtualButtonCurent.Get(), Btn(1).vb);
    EXPECT_FALSE(manager->coroutine);
    EXPECT_TRUE(manager->trackOnlyVirtualButton.virtualButtons.empty());
    // Both presses are logged when they arrive, although A neither lights nor sounds.
    EXPECT_EQ(world.Log().Lines(), (Lines{"A", "B"}));
}

// Nothing sounds yet, so the second press is not treated as a repeat: the list holds A twice, and
// still only its last entry is played.
TEST_F(ManagerTest, TheSameButtonTwiceWithinTheWaitIsCollectedTwiceAndPlaysOnce) {
    Press(0);
    Press(0);
    EXPECT_EQ(manager->trackOnlyVirtualButton.virtualButtons.size(), 2u);
    Steps(60);
    EXPECT_EQ(Btn(0).lit, 1);
    EXPECT_EQ(audio->PlayCount(), 1);
}

// A's clip sounds from 0.75 s to 2.75 s. The repeat comes at about 0.83 s and starts no wait,
// which the empty coroutine shows at once.
TEST_F(ManagerTest, ARepeatedPressIsDroppedWhileItsClipPlaysButAnotherButtonIsTaken) {
    Press(0);
    Steps(50);
    ASSERT_TRUE(audio->IsPlaying());
    world.Log().Clear();
    Press(0);
    EXPECT_EQ(world.Log().Lines(), (Lines{"A"})) << "logged although dropped";
    EXPECT_FALSE(manager->coroutine);
    // A full second, longer than a wait, so a wait wrongly started by the repeat would show up as
    // a second light or play.
    Steps(60);
    EXPECT_EQ(Btn(0).lit, 1);
    EXPECT_EQ(audio->PlayCount(), 1);

    // A still sounds here, 110 frames or about 1.83 s after its press; a different button is
    // accepted all the same and its clip replaces A's.
    Press(1);
    Steps(50);
    EXPECT_EQ(Playing(), Btn(1).clip);
    EXPECT_EQ(audio->PlayCount(), 2);
    EXPECT_EQ(Btn(1).lit, 1);
}

TEST_F(ManagerTest, AfterTheClipEndsTheSameButtonPlaysAgain) {
    Press(0);
    // 0.75 s of waiting, 2 s of clip and 0.1 s of margin: 2.85 s in all, after which the same
    // button is no longer a repeat.
    StepTo(world.Time() + 0.75 + kClipLength + 0.1);
    ASSERT_FALSE(audio->IsPlaying());
    Press(0);
    Steps(50);
    EXPECT_EQ(Btn(0).lit, 2);
    EXPECT_EQ(audio->PlayCount(), 2);
}

// The second press of A counts as a repeat although the clip that sounds is B's. With silence in
// place of B, both presses would be collected.
TEST_F(ManagerTest, ARepeatDuringItsOwnWaitIsDroppedWhileAnyClipPlays) {
    Press(1);
    Steps(50); // B sounds
    Press(0);  // taken: another button
    Press(0);  // the same again, B still sounding: dropped
    EXPECT_EQ(manager->trackOnlyVirtualButton.virtualButtons.size(), 1u);
    Steps(50);
    EXPECT_EQ(Playing(), Btn(0).clip);
    EXPECT_EQ(Btn(0).lit, 1);
}

// The lost report silences A but leaves the pending wait and its entry for B alone, so B plays
// when the wait runs out.
TEST_F(ManagerTest, ALostReportDuringAWaitStopsTheSoundAndTheWaitStillPlays) {
    Found(*page);
    Press(0);
    Steps(50);
    Press(1);
    Lost(*page);
    EXPECT_FALSE(audio->IsPlaying());
    Steps(50);
    EXPECT_EQ(Playing(), Btn(1).clip);
    EXPECT_TRUE(audio->IsPlaying());
}

TEST_F(ManagerTest, APageTurnStopsTheSoundAndTheLightRunsOn) {
    GameObject& pp = world.CreateObject("Pages");
    auto* player = pp.AddComponent<PagePlayer>();
    world.Spawn(pp);
    // The fixture's manager has no page player, so it is replaced by one whose pagePlayer is set
    // before Spawn. The step lets the destruction take effect first, leaving a single manager to
    // answer presses.
    manager->Object().Destroy();
    world.Step();
    GameObject& m = world.CreateObject("Manager2");
    audio = m.AddComponent<AudioSource>();
    audio->playOnAwake = false;
    manager = m.AddComponent<VirtualButtonEventManager>();
    manager->audioSourceVB = audio;
    manager->setting = setting;
    manager->pagePlayer = player;
    world.Spawn(m);
    world.Step();
    EXPECT_EQ(player->OnIndexPageEvent.ListenerCount(), 1u);

    Press(0);
    Steps(50);
    ASSERT_TRUE(audio->IsPlaying());
    player->OnIndexPageEvent.Raise(3);
    EXPECT_FALSE(audio->IsPlaying());
    // The view runs its own coroutine, so stopping the audio source does not end the light.
    EXPECT_TRUE(Btn(0).view->coroutine) << "the light goes on";

    m.Destroy();
    world.Step();
    EXPECT_EQ(player->OnIndexPageEvent.ListenerCount(), 0u);
}

// Disabling ends the wait but not the list: A stays in it, B joins as the second entry, and the
// new wait plays B alone. The 60 frames in between outlast what was left of the first wait.
TEST_F(ManagerTest, DisabledDuringAWaitNothingPlaysAndTheNextWaitPlaysOnlyItsLastPress) {
    Press(0);
    Steps(10);
    manager->SetEnabled(false);
    EXPECT_FALSE(manager->coroutine);
    Steps(60);
    EXPECT_EQ(audio->PlayCount(), 0);
    manager->SetEnabled(true);
    Press(1);
    EXPECT_EQ(manager->trackOnlyVirtualButton.virtualButtons.size(), 2u) << "entries are kept";
    Steps(50);
    EXPECT_EQ(Btn(0).lit, 0);
    EXPECT_EQ(Btn(1).lit, 1);
    EXPECT_EQ(audio->PlayCount(), 1);
}

// The release five frames later falls inside the wait and must add neither a list entry, a log
// line nor a second play.
TEST_F(ManagerTest, APrintedPressAndItsReleaseGiveOneLightAndOneSound) {
    GameObject& o = world.CreateObject("Printed", page);
    auto* ar = o.AddComponent<ArVirtualButton>();
    o.AddComponent<VirtualButton>();
    o.AddComponent<AudioClipVirtualButton>()->audioClip = Clip("audio/p.wav", 1);
    world.Spawn(o);
    Found(*page);
    ar->Report(true);
    Steps(5);
    ar->Report(false);
    Steps(50);
    EXPECT_EQ(audio->PlayCount(), 1);
    EXPECT_EQ(world.Log().Lines(), (Lines{"Printed"}));
}

// A repeat is dropped only while a clip sounds. Without a source nothing can sound, so the same
// button is taken after each wait and lights twice.
TEST_F(ManagerTest, WithoutAnAudioSourceButtonsStillLightAndRepeatsAreTaken) {
    manager->audioSourceVB = nullptr;
    Press(0);
    Steps(50);
    Press(0);
    Steps(50);
    EXPECT_EQ(Btn(0).lit, 2);
    Lost(*page); // nothing to stop
}

// Light and sound are looked up separately: a missing one is skipped and does not hold back the
// other.
TEST_F(ManagerTest, ButtonWithoutViewOnlySoundsAndWithoutClipOnlyLights) {
    Btn(0).view->Object().SetActive(false);
    Btn(1).vb->Object().GetComponent<AudioClipVirtualButton>()->Destroy();
    world.Step();
    Press(0);
    Steps(50);
    EXPECT_EQ(Btn(0).lit, 0);
    EXPECT_EQ(audio->PlayCount(), 1);
    Press(1);
    Steps(50);
    EXPECT_EQ(Btn(1).lit, 1);
    EXPECT_EQ(audio->PlayCount(), 1);
}

// B was pressed last but is gone when the wait ends. The manager does not fall back to A, and it
// still empties the list so that the next wait starts without old entries.
TEST_F(ManagerTest, AButtonDestroyedBeforeTheWaitEndsPlaysNothing) {
    Press(0);
    Press(1);
    Btn(1).vb->Object().Destroy();
    Steps(50);
    EXPECT_EQ(audio->PlayCount(), 0);
    EXPECT_EQ(Btn(0).lit, 0);
    EXPECT_TRUE(manager->trackOnlyVirtualButton.virtualButtons.empty());
}

// The shuffle changes the shared setting itself, not a copy, and leaves the first colour in its
// place. It belongs to the first frame, so Spawn alone must not alter the order.
TEST_F(ManagerTest, TheFirstFrameShufflesTheSharedColoursOnce) {
    auto shared = Setting({Color{1, 0, 0, 1}, Color{0, 1, 0, 1}, Color{0, 0, 1, 1},
                           Color{1, 1, 0, 1}, Color{0, 1, 1, 1}, Color{1, 0, 1, 1}});
    auto before = shared->colors;
    // A fixed seed makes the order repeatable; otherwise a shuffle could now and then give back
    // the starting order and fail the last check.
    world.App().Seed(7);
    GameObject& m = world.CreateObject("Shuffling");
    m.AddComponent<VirtualButtonEventManager>()->setting = shared;
    world.Spawn(m);
    EXPECT_EQ(shared->colors, before) << "not before the first frame";
    world.Step();
    EXPECT_EQ(shared->colors[0], before[0]);
    EXPECT_NE(shared->colors, before);
}

// IsOnly holds for no entry as well as for one, and turns false from the second on. Duplicates are
// kept: after A, B, A the last is A again.
TEST(TrackOnlyVirtualButtonTest, KeepsPressesInOrderAndGivesTheLast) {
    VirtualButtonEventManager::TrackOnlyVirtualButton track;
    EXPECT_EQ(track.LastVirtualButton(), nullptr);
    EXPECT_TRUE(track.IsOnly());
    World world;
    auto* a = world.CreateObject("A").AddComponent<VirtualButton>();
    auto* b = world.CreateObject("B").AddComponent<VirtualButton>();
    track.Add(a);
    EXPECT_TRUE(track.IsOnly());
    track.Add(b);
    track.Add(a);
    EXPECT_FALSE(track.IsOnly());
    EXPECT_EQ(track.LastVirtualButton(), a);
    track.Clear();
    EXPECT_EQ(track.LastVirtualButton(), nullptr);
}

} // namespace
} // namespace folio::test
