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

} // namespace
} // namespace folio::media
