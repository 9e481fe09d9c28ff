// The audio engine on the device's clock, as `folio play` drives it.
#include "media/audio_engine.h"
#include "media_fixtures.h"
#include "platform/engine/media.h"
#include "platform/engine/platform_types.h"
#include "platform/engine/world.h"
#include "platform/engine/world_view.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <thread>

namespace folio::media {
namespace {

TEST(MediaAudioEngine, OnTheDeviceClockAClipStartsAtTheNextPulledSample) {
    RegisterPlatformTypes();
    test::TempFolder dir;
    auto noise = test::Noise(0.2);
    ASSERT_TRUE(test::WriteSound(dir / "n.wav", noise, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    World world;
    GameObject& o = world.CreateObject("S");
    auto* a = o.AddComponent<AudioSource>();
    a->clip = std::make_shared<AudioClip>();
    a->clip->file = (dir / "n.wav").string();
    a->clip->length = 0.2;
    a->playOnAwake = false;
    world.Spawn(o);

    AudioEngine engine(48000, AudioEngine::Clock::Device);
    std::vector<float> block(512 * 2);
    engine.Sync(WorldView(world));
    engine.Pull(block.data(), 512);
    EXPECT_EQ(block[100], 0.0f);
    world.Step();
    a->Play();
    // A new clip decodes in the background; its voice starts at the device's next sample once
    // it is ready.
    for (int i = 0; i < 2000 && engine.VoiceCount() == 0; ++i) {
        engine.Sync(WorldView(world));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(engine.VoiceCount(), 1);
    engine.Pull(block.data(), 512);
    for (size_t i = 0; i < 512; ++i)
        ASSERT_EQ(block[2 * i], noise.samples[i]) << i;
    a->Stop();
    engine.Sync(WorldView(world));
    engine.Pull(block.data(), 512);
    EXPECT_EQ(block[2 * 511], 0.0f); // faded out within the block
    EXPECT_EQ(engine.VoiceCount(), 0);
}

// Each sound is placed by where its object is on screen; one whose object is not there stays
// centred, exactly as its clip was.
TEST(MediaAudioEngine, SoundsArePlacedByTheirObjectsOnScreen) {
    RegisterPlatformTypes();
    test::TempFolder dir;
    auto noise = test::Noise(0.2);
    ASSERT_TRUE(test::WriteSound(dir / "n.wav", noise, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    World world;
    std::vector<AudioSource*> sources;
    for (const char* name : {"Left", "Offscreen"}) {
        GameObject& o = world.CreateObject(name);
        auto* a = o.AddComponent<AudioSource>();
        a->clip = std::make_shared<AudioClip>();
        a->clip->file = (dir / "n.wav").string();
        a->clip->length = 0.2;
        a->playOnAwake = false;
        world.Spawn(o);
        sources.push_back(a);
    }
    const GameObject* left = &sources[0]->Object();
    for (int played = 0; played < 2; ++played) {
        AudioEngine engine;
        engine.screenPan = [left](const GameObject& o) { return &o == left ? -1.0f : 0.0f; };
        world.Step();
        sources[size_t(played)]->Play();
        engine.Sync(WorldView(world));
        std::vector<float> out;
        engine.RenderUntil(world.Time() + 0.05, out);
        const size_t start = size_t(engine.SampleOf(sources[size_t(played)]->StartedAt()));
        ASSERT_GE(out.size() / 2, start + 1000);
        for (size_t i = 0; i < 1000; ++i) {
            float sample = noise.samples[i]; // mono: the same in both channels
            size_t at = 2 * (start + i);
            if (played == 0) {
                ASSERT_NEAR(out[at], sample * std::sqrt(2.0f), 1e-6f) << i;
                ASSERT_EQ(out[at + 1], 0.0f) << i;
            } else {
                ASSERT_EQ(out[at], sample) << i;
                ASSERT_EQ(out[at + 1], sample) << i;
            }
        }
        sources[size_t(played)]->Stop();
    }
}

} // namespace
} // namespace folio::media
