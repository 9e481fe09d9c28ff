// Videos on engine time: the picture at the clip's time since it started, loops, pauses, stops,
// and preparedness once the first picture is decoded.
#include "media/video_decoder.h"
#include "media/video_engine.h"
#include "media_fixtures.h"
#include "platform/engine/media.h"
#include "platform/engine/platform_types.h"
#include "platform/engine/world.h"
#include "video_fixture.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace folio::media {
namespace {

using test::NumberOf;

// Center pixel's picture number, or -1 without a frame.
int Shown(const VideoPlayer& p) {
    const VideoFrame* f = p.Frame();
    if (!f)
        return -1;
    return NumberOf(f->rgba[(size_t(f->height / 2) * size_t(f->width) + size_t(f->width / 2)) * 4]);
}

class VideoOnEngineTime : public ::testing::TestWithParam<VideoStream::Mode> {
protected:
    void SetUp() override {
        RegisterPlatformTypes();
        std::string why;
        ASSERT_TRUE(test::WriteNumberedVideo(dir / "v.mp4", {}, why)) << why;
        clip = std::make_shared<VideoClip>();
        clip->file = (dir / "v.mp4").string();
        clip->name = "v.mp4";
        clip->length = 1.2;
    }

    VideoPlayer& Player(bool playOnAwake, bool loop) {
        GameObject& o = world.CreateObject("V");
        auto* p = o.AddComponent<VideoPlayer>();
        p->SetClip(clip);
        p->playOnAwake = playOnAwake;
        p->isLooping = loop;
        world.Spawn(o);
        return *p;
    }

    // One frame and the sync after it. Ahead, the worker gets a moment between frames (it is
    // pictures ahead, so a moment is plenty); a first picture is waited for.
    void Step(VideoEngine& engine) {
        world.Step();
        Sync(engine);
    }
    void Sync(VideoEngine& engine) {
        engine.Sync(world);
        if (GetParam() != VideoStream::Mode::Ahead)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        engine.Sync(world);
        for (int i = 0; i < 400 && Waiting(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            engine.Sync(world);
        }
    }
    // Ahead, a loaded machine may hold the worker back past one frame; the picture must still
    // come, and be the one for the frame's time, without the engine time moving on.
    int ShownOnceDecoded(VideoEngine& engine, const VideoPlayer& p, int want) {
        for (int i = 0; i < 400 && GetParam() == VideoStream::Mode::Ahead && Shown(p) != want;
             ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            engine.Sync(world);
        }
        return Shown(p);
    }
    bool Waiting() const {
        for (Component* c : world.Live(*TypeSlot<VideoPlayer>::info))
            if (static_cast<VideoPlayer*>(c)->NeedsDecoding())
                return true;
        return false;
    }

    test::TempFolder dir;
    std::shared_ptr<VideoClip> clip;
    World world{1.0 / 20};
};

TEST_P(VideoOnEngineTime, ShowsPictureKAtTimeKOverFpsAndLoops) {
    VideoEngine engine(GetParam());
    VideoPlayer& p = Player(true, true);
    EXPECT_FALSE(p.IsPrepared()); // nothing decoded yet
    Sync(engine);
    EXPECT_TRUE(p.IsPrepared());
    EXPECT_EQ(Shown(p), 0);
    for (int n = 1; n <= 60; ++n) { // three seconds: two and a half passes
        Step(engine);
        double t = world.Time();
        int want = int(std::floor(std::fmod(t + 1e-9, 1.2) * 10 + 1e-6));
        ASSERT_EQ(ShownOnceDecoded(engine, p, want), want) << "at " << t;
    }
}

TEST_P(VideoOnEngineTime, PauseHoldsThePictureAndStopClearsIt) {
    VideoEngine engine(GetParam());
    VideoPlayer& p = Player(true, false);
    Sync(engine);
    for (int n = 0; n < 6; ++n) // 0.3 s
        Step(engine);
    EXPECT_EQ(Shown(p), 3);
    p.Pause();
    for (int n = 0; n < 10; ++n)
        Step(engine);
    EXPECT_EQ(Shown(p), 3);
    EXPECT_FALSE(p.IsPlaying());
    p.Play(); // resumes where it paused
    for (int n = 0; n < 4; ++n)
        Step(engine);
    EXPECT_EQ(Shown(p), 5);
    for (int n = 0; n < 40; ++n) // past the end without a loop: the last picture stays
        Step(engine);
    EXPECT_EQ(Shown(p), 11);
    EXPECT_FALSE(p.IsPlaying());
    p.Stop();
    EXPECT_EQ(p.Frame(), nullptr);
    EXPECT_FALSE(p.IsPrepared());
    p.Play(); // from the start again, prepared after its first picture
    Sync(engine);
    EXPECT_TRUE(p.IsPrepared());
    EXPECT_EQ(Shown(p), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, VideoOnEngineTime,
                         ::testing::Values(VideoStream::Mode::InCaller, VideoStream::Mode::Ahead));

struct ContainerCase {
    const char* file;
    const char* codec;
};

TEST(MediaVideoDecoder, Mp4AndWebmPicturesReadBackInOrder) {
    const ContainerCase cases[] = {
        {"h264.mp4", "libx264"}, {"vp8.webm", "libvpx"}, {"vp9.webm", "libvpx-vp9"}};
    test::TempFolder dir;
    for (auto& c : cases) {
        SCOPED_TRACE(c.file);
        test::VideoPlan plan;
        plan.codec = c.codec;
        std::string why;
        ASSERT_TRUE(test::WriteNumberedVideo(dir / c.file, plan, why)) << why;
        VideoDecoder d;
        ASSERT_TRUE(d.Open((dir / c.file).string(), why)) << why;
        VideoPicture pic;
        int k = 0;
        while (d.Next(pic, why)) {
            EXPECT_NEAR(pic.time, k / 10.0, 1e-3);
            EXPECT_EQ(NumberOf(pic.rgba[(24 * 64 + 32) * 4]), k);
            ++k;
        }
        EXPECT_EQ(why, "");
        EXPECT_EQ(k, 12);
    }
}

TEST(MediaVideoDecoder, PicturesWiderThanTheBoundAreRefusedNamingIt) {
    test::TempFolder dir;
    test::VideoPlan plan;
    plan.frames = 1;
    plan.width = 4112;
    plan.height = 16;
    std::string why;
    ASSERT_TRUE(test::WriteNumberedVideo(dir / "wide.mp4", plan, why)) << why;
    VideoDecoder d;
    EXPECT_FALSE(d.Open((dir / "wide.mp4").string(), why));
    EXPECT_EQ(why, "picture of 4112x16 pixels (sides at most 4096)");
}

} // namespace
} // namespace folio::media
