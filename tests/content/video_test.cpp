/*
 * Tests components that wait for a video player to become prepared and then act: two start a
 * narration, two raise a load event, and one hands a clip to a visible player and its shadow copy.
 * The waiting ones share a pattern, where enabling starts a polling routine, coroutineUpdate tells
 * whether it is running, and disabling ends it. Pairs that behave alike run through the same typed
 * tests, and separate tests pin down where the two controls differ. Time is simulated at 60 frames
 * a second, so a clip's prepare time decides the frame at which a test expects the action.
 */
#include "content/canvas_video_player_control.h"
#include "content/chroma_key_video_player_control.h"
#include "content/video_load_events.h"
#include "content/video_player_control.h"
#include "content_test_util.h"

#include <gtest/gtest.h>

namespace folio::test {
namespace {

// The prepare time is in seconds: 0.5 means the player is ready at the 30th step after it starts.
std::shared_ptr<VideoClip> Clip(double prepareTime, std::string name = "video/page.mp4") {
    auto c = std::make_shared<VideoClip>();
    c->name = std::move(name);
    c->length = 30;
    c->prepareTime = prepareTime;
    return c;
}

struct VideoFixture : ::testing::Test {
    World world;
    GameObject* root = nullptr;
    VideoPlayer* player = nullptr;
    GameObject* host = nullptr;
    AudioSource* audio = nullptr;

    // A video object and a host object for the component under test, with a long narration.
    void Prepare(bool playerStartsItself = true, bool withAudio = true) {
        root = &world.CreateObject("Root");
        player = world.CreateObject("Video", root).AddComponent<VideoPlayer>();
        player->playOnAwake = playerStartsItself;
        host = &world.CreateObject("Host", root);
        if (withAudio) {
            audio = host->AddComponent<AudioSource>();
            audio->clip = std::make_shared<AudioClip>();
            // The narration is far longer than the few seconds a test simulates, so a source that
            // is not playing was silenced or never started, and did not simply run out.
            audio->clip->length = 100;
        }
    }
    void StepFor(int frames) {
        for (int i = 0; i < frames; ++i)
            world.Step();
    }
};

// ---- the two control components ----

template <class T> struct ControlTest : VideoFixture {
    T* control = nullptr;
    void Start(std::shared_ptr<VideoClip> clip, bool playerStartsItself = true,
               bool withAudio = true) {
        Prepare(playerStartsItself, withAudio);
        // The audio source is already on the host when the control is added, and the references
        // are set before the spawn, so the control finds everything in place when it first wakes.
        control = host->AddComponent<T>();
        control->videoClip = std::move(clip);
        control->targetVideoPlayer = player;
        world.Spawn(*root);
        playsAtStart = audio ? audio->PlayCount() : 0;
    }
    // Plays after the spawn: the source's own play on awake comes before the control silences it.
    int Plays() const { return audio->PlayCount() - playsAtStart; }
    int playsAtStart = 0;
};
using Controls = ::testing::Types<VideoPlayerControl, CanvasVideoPlayerControl>;
// Each test below runs once per listed type. Members are reached through this-> because the
// fixture is a template base whose names are not looked up otherwise.
TYPED_TEST_SUITE(ControlTest, Controls);

TYPED_TEST(ControlTest, AudioWaitsSilentlyAndStartsInTheFrameTheVideoIsPrepared) {
    auto clip = Clip(0.5);
    this->Start(clip);
    EXPECT_EQ(this->player->Clip(), clip);
    EXPECT_FALSE(this->audio->playOnAwake);
    EXPECT_FALSE(this->audio->IsPlaying());
    EXPECT_TRUE(this->control->coroutineUpdate);
    // Half a second is 30 frames: at 29 the audio is still silent, and the next step both prepares
    // the video and starts the sound.
    this->StepFor(29);
    EXPECT_FALSE(this->audio->IsPlaying());
    this->world.Step();
    EXPECT_TRUE(this->player->IsPrepared());
    EXPECT_TRUE(this->audio->IsPlaying());
    EXPECT_FALSE(this->control->coroutineUpdate);
    EXPECT_EQ(this->Plays(), 1);
}

TYPED_TEST(ControlTest, ReEnabledWhilePreparedStartsTheAudioWithoutAFrameOfDelay) {
    this->Start(Clip(0.1));
    this->StepFor(10);
    int plays = this->audio->PlayCount();
    this->control->SetEnabled(false);
    EXPECT_FALSE(this->control->coroutineUpdate);
    // No step runs between this call and the checks, so the routine must test the player before
    // its first wait. Having found it prepared, it has already finished by the time the call
    // returns.
    this->control->SetEnabled(true);
    EXPECT_EQ(this->audio->PlayCount(), plays + 1);
    EXPECT_TRUE(this->audio->IsPlaying());
    EXPECT_FALSE(this->control->coroutineUpdate) << "the routine ended in its first step";
}

TYPED_TEST(ControlTest, DisabledBeforePreparedStopsTheRoutineAndAnEnableStartsANewOne) {
    this->Start(Clip(2.0));
    this->StepFor(10);
    this->control->SetEnabled(false);
    EXPECT_FALSE(this->control->coroutineUpdate);
    // The player keeps preparing while the control is disabled: 160 frames in total pass its 120,
    // yet no audio starts until the control is enabled again.
    this->StepFor(150);
    EXPECT_EQ(this->Plays(), 0);
    this->control->SetEnabled(true);
    EXPECT_EQ(this->Plays(), 1) << "prepared meanwhile: plays at once";
}

TYPED_TEST(ControlTest, DeactivatingTheObjectEndsTheWait) {
    this->Start(Clip(1.0));
    this->StepFor(10);
    // Deactivating the host ends the wait just as disabling the component does, and the video
    // object, which is separate, is left active.
    this->host->SetActive(false);
    EXPECT_FALSE(this->control->coroutineUpdate);
    this->StepFor(100);
    EXPECT_EQ(this->Plays(), 0);
}

TYPED_TEST(ControlTest, WithoutAudioSourceTheVideoSideStillWorks) {
    auto clip = Clip(0.2);
    // Without a source there is nothing to play, but the routine still has to wait for the 12
    // frames of preparing and then end normally.
    this->Start(clip, true, false);
    EXPECT_EQ(this->control->audioSource.Get(), nullptr);
    this->StepFor(15);
    EXPECT_TRUE(this->player->IsPrepared());
    EXPECT_FALSE(this->control->coroutineUpdate);
}

TYPED_TEST(ControlTest, EmptyClipClearsThePlayersClipAndSkipsTheAction) {
    this->Prepare();
    // The player gets a clip of its own first, so that finding none after the spawn proves the
    // control overwrote it with its empty one. No routine starts in that case.
    this->player->SetClip(Clip(0));
    this->control = this->host->template AddComponent<TypeParam>();
    this->control->targetVideoPlayer = this->player;
    this->world.Spawn(*this->root);
    this->playsAtStart = this->audio->PlayCount();
    EXPECT_EQ(this->player->Clip(), nullptr);
    EXPECT_FALSE(this->control->coroutineUpdate);
    this->StepFor(5);
    EXPECT_EQ(this->Plays(), 0);
}

TYPED_TEST(ControlTest, PlayerDestroyedWhileWaitingEndsTheWaitWithoutTheAction) {
    this->Start(Clip(1.0));
    this->world.Step();
    // The player's object goes after one frame of waiting. The routine has to notice the lost
    // reference and end, instead of polling on or playing the audio.
    this->player->Object().Destroy();
    this->StepFor(100);
    EXPECT_FALSE(this->control->coroutineUpdate);
    EXPECT_EQ(this->Plays(), 0);
}

// Where the two controls differ: who starts the player, and when the audio is silenced.
struct ControlDifferences : VideoFixture {};

TEST_F(ControlDifferences, OnlyTheCanvasControlStartsItsPlayer) {
    Prepare(false);
    auto* plain = host->AddComponent<VideoPlayerControl>();
    plain->videoClip = Clip(0.1);
    plain->targetVideoPlayer = player;
    GameObject& other = world.CreateObject("CanvasVideo", root);
    auto* otherPlayer = other.AddComponent<VideoPlayer>();
    otherPlayer->playOnAwake = false;
    auto* canvas = other.AddComponent<CanvasVideoPlayerControl>();
    canvas->videoClip = Clip(0.1);
    canvas->targetVideoPlayer = otherPlayer;
    world.Spawn(*root);
    // Thirty frames are five times what either clip needs. The plain control's player was never
    // started, so its routine is still waiting, while the canvas control has started its own and
    // finished.
    StepFor(30);
    EXPECT_FALSE(player->IsPrepared());
    EXPECT_TRUE(plain->coroutineUpdate) << "polls until the player is started elsewhere";
    EXPECT_TRUE(otherPlayer->IsPrepared());
    EXPECT_FALSE(canvas->coroutineUpdate);
    player->Play();
    // Six frames cover the 0.1 s of preparing and one more leaves a margin for the poll to see it.
    StepFor(7);
    EXPECT_TRUE(audio->IsPlaying());
}

TEST_F(ControlDifferences, OnlyThePlainControlSilencesTheAudioAtEachEnable) {
    Prepare();
    auto* plain = host->AddComponent<VideoPlayerControl>();
    // With ten seconds to prepare, neither routine gets to start its audio in this test. What is
    // heard after the toggles depends only on what enabling does to a source that is already
    // playing.
    plain->videoClip = Clip(10);
    plain->targetVideoPlayer = player;
    GameObject& other = world.CreateObject("CanvasHost", root);
    auto* otherAudio = other.AddComponent<AudioSource>();
    otherAudio->clip = audio->clip;
    auto* canvas = other.AddComponent<CanvasVideoPlayerControl>();
    canvas->videoClip = Clip(10);
    canvas->targetVideoPlayer = world.CreateObject("Video2", root).AddComponent<VideoPlayer>();
    world.Spawn(*root);
    EXPECT_FALSE(otherAudio->playOnAwake);
    EXPECT_FALSE(otherAudio->IsPlaying()) << "silenced once, at creation";
    audio->Play();
    otherAudio->Play();
    plain->SetEnabled(false);
    plain->SetEnabled(true);
    canvas->SetEnabled(false);
    canvas->SetEnabled(true);
    EXPECT_FALSE(audio->IsPlaying());
    EXPECT_TRUE(otherAudio->IsPlaying());
}

// ---- the two readiness event components ----

template <class T> struct EventTest : VideoFixture {
    T* events = nullptr;
    int enabled = 0;
    int loaded = 0;
    void Start(bool withPlayer = true) {
        Prepare();
        // These components only watch the player, so the clip is given to it directly. The
        // counters are connected before the spawn, because the enable event is raised during it.
        player->SetClip(Clip(0.5));
        events = host->AddComponent<T>();
        if (withPlayer)
            events->targetVideoPlayer = player;
        events->OnEnableEvent.AddDataListener([this] { ++enabled; });
        events->OnLoadVideoEvent.AddDataListener([this] { ++loaded; });
        world.Spawn(*root);
    }
};
using Events = ::testing::Types<VideoPlayerEvent, CanvasVideoPlayerEvent>;
TYPED_TEST_SUITE(EventTest, Events);

TYPED_TEST(EventTest, AnnouncesTheEnableAtOnceAndTheLoadWhenPrepared) {
    this->Start();
    EXPECT_EQ(this->enabled, 1);
    this->StepFor(29);
    EXPECT_EQ(this->loaded, 0);
    this->world.Step();
    EXPECT_EQ(this->loaded, 1);
    EXPECT_FALSE(this->events->coroutineUpdate);
}

TYPED_TEST(EventTest, AlreadyPreparedPlayerIsAnnouncedAfterTheFirstWait) {
    this->Start();
    this->StepFor(40);
    this->events->SetEnabled(false);
    this->events->SetEnabled(true);
    EXPECT_EQ(this->enabled, 2);
    // The controls act at once on a prepared player, but these components wait first: the load
    // event comes 0.1 s, or six frames, after the enable. The frame limit in the loop turns a
    // missing event into a failed check instead of an endless run.
    double t0 = this->world.Time();
    while (this->loaded < 2 && this->world.Frame() < 1000)
        this->world.Step();
    EXPECT_NEAR(this->world.Time() - t0, 0.1, 1e-9);
    EXPECT_EQ(this->loaded, 2) << "once per enabled period";
}

TYPED_TEST(EventTest, DisabledBeforePreparedAnnouncesNoLoad) {
    this->Start();
    this->StepFor(10);
    this->events->SetEnabled(false);
    EXPECT_FALSE(this->events->coroutineUpdate);
    // Together with the ten frames before, this passes the 30 at which the player is prepared, so
    // a routine that had survived would have raised the event.
    this->StepFor(60);
    EXPECT_EQ(this->loaded, 0);
}

TYPED_TEST(EventTest, WithoutPlayerOnlyTheEnableIsAnnounced) {
    this->Start(false);
    EXPECT_EQ(this->enabled, 1);
    // Six frames are the length of the first wait, after which the routine finds no player and
    // ends without the load event.
    this->StepFor(6);
    EXPECT_FALSE(this->events->coroutineUpdate);
    this->StepFor(60);
    EXPECT_EQ(this->loaded, 0);
}

TYPED_TEST(EventTest, PlayerNeverPreparedKeepsThePollGoing) {
    // The player does not start by itself, so its clip never gets prepared. Five seconds of
    // polling must neither give up nor raise the event.
    this->Prepare(false);
    this->player->SetClip(Clip(0.1));
    this->events = this->host->template AddComponent<TypeParam>();
    this->events->targetVideoPlayer = this->player;
    this->world.Spawn(*this->root);
    this->StepFor(300);
    EXPECT_TRUE(this->events->coroutineUpdate);
    EXPECT_EQ(this->events->OnLoadVideoEvent.RaiseCount(), 0u);
}

TYPED_TEST(EventTest, ListenerThatRestartsTheComponentLeavesTheNewPeriodInCharge) {
    this->Start();
    bool restarted = false;
    this->events->OnLoadVideoEvent.AddDataListener([&] {
        if (restarted)
            return;
        restarted = true;
        // The restart happens while the old routine is still inside its own event. When that
        // routine then finishes, it must not clear the flag or drop the handle that now belongs to
        // the new one, or the disable below could not stop it.
        this->events->SetEnabled(false);
        this->events->SetEnabled(true);
    });
    this->StepFor(30);
    ASSERT_TRUE(restarted);
    EXPECT_TRUE(this->events->coroutineUpdate) << "the new period's routine is waiting";
    this->events->SetEnabled(false);
    // Twenty frames exceed the six of the new routine's first wait, and the player is already
    // prepared, so a routine that was not stopped would raise the count to 2.
    this->StepFor(20);
    EXPECT_EQ(this->loaded, 1) << "no load announced in a disabled period";
}

// ---- the keyed video ----

struct ChromaKeyFixture : ::testing::Test {
    World world;
    ChromaKeyVideoPlayerControl* keyed = nullptr;
    VideoPlayer* visible = nullptr;
    VideoPlayer* shadow = nullptr;
    std::shared_ptr<VideoClip> clip = Clip(0.1, "video/keyed.mp4");

    // The control is given both the player components and the objects that carry them: clips go to
    // the former, while removing the shadow concerns the latter.
    void Start(bool isShadow) {
        GameObject& root = world.CreateObject("Keyed");
        keyed = root.AddComponent<ChromaKeyVideoPlayerControl>();
        GameObject& v = world.CreateObject("Video", &root);
        GameObject& s = world.CreateObject("Shadow", &root);
        visible = v.AddComponent<VideoPlayer>();
        shadow = s.AddComponent<VideoPlayer>();
        keyed->videoClip = clip;
        keyed->isShadow = isShadow;
        keyed->targetVideoPlayer = visible;
        keyed->shadowVideoPlayer = shadow;
        keyed->targetVideo = &v;
        keyed->shadowVideo = &s;
        world.Spawn(root);
    }
};

TEST_F(ChromaKeyFixture, WithoutShadowTheCopyIsGoneAfterTheFirstFrame) {
    Start(false);
    EXPECT_EQ(visible->Clip(), nullptr) << "nothing before the first frame";
    // The clip is assigned in the first frame and not at the spawn. In that same frame the
    // unwanted shadow object is destroyed, and the control's reference to it reads as null
    // afterwards.
    world.Step();
    EXPECT_EQ(world.Find("/Keyed/Shadow"), nullptr);
    EXPECT_EQ(keyed->shadowVideo.Get(), nullptr);
    EXPECT_EQ(visible->Clip(), clip);
    EXPECT_NE(world.Find("/Keyed/Video"), nullptr);
}

TEST_F(ChromaKeyFixture, WithShadowBothPlayersHoldTheSameClip) {
    Start(true);
    world.Step();
    EXPECT_EQ(visible->Clip(), clip);
    // Both comparisons are by pointer, so the two players share one clip object and not two equal
    // ones.
    EXPECT_EQ(shadow->Clip(), clip);
    EXPECT_NE(world.Find("/Keyed/Shadow"), nullptr);
}

} // namespace
} // namespace folio::test
