// Media costs: decoding and converting 720p H.264 (goal: at least 4x real time on one core),
// mixing 32 voices (goal: at most 1 % of a core), the slowest live frame while a video starts.
#include "media/live_media.h"
#include "media/mixer.h"
#include "media/video_decoder.h"
#include "platform/engine/media.h"
#include "platform/engine/platform_types.h"
#include "platform/engine/world.h"
#include "video_fixture.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

const std::string& Clip720() {
    static const std::string file = [] {
        auto path = std::filesystem::temp_directory_path() /
                    ("folio-bench-720p-" + std::to_string(getpid()) + ".mp4");
        folio::test::VideoPlan plan;
        plan.frames = 60;
        plan.fps = 30;
        plan.width = 1280;
        plan.height = 720;
        plan.textured = true;
        std::string why;
        if (!folio::test::WriteNumberedVideo(path, plan, why))
            return std::string();
        return path.string();
    }();
    return file;
}

void BM_Decode720pH264ToRgba(benchmark::State& state) {
    const std::string& file = Clip720();
    if (file.empty()) {
        state.SkipWithError("cannot encode the clip");
        return;
    }
    folio::media::VideoPicture pic;
    int64_t pictures = 0;
    for (auto _ : state) {
        folio::media::VideoDecoder d;
        std::string why;
        if (!d.Open(file, why, 1)) {
            state.SkipWithError(why.c_str());
            return;
        }
        while (d.Next(pic, why))
            ++pictures;
    }
    state.counters["pictures_per_s"] =
        benchmark::Counter(double(pictures), benchmark::Counter::kIsRate);
    // Seconds of 30 fps video decoded per second of CPU time.
    state.counters["x_real_time"] =
        benchmark::Counter(double(pictures) / 30.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Decode720pH264ToRgba)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Mix32Voices(benchmark::State& state) {
    constexpr int kRate = 48000, kBlock = 512;
    auto pcm = std::make_shared<folio::media::Pcm>();
    pcm->rate = kRate;
    for (int i = 0; i < kRate; ++i)
        pcm->samples.insert(pcm->samples.end(), 2, 0.1f * float(std::sin(i * 0.03)));
    folio::media::Mixer m(kRate);
    for (uint64_t k = 0; k < 32; ++k) {
        folio::media::VoicePlan v;
        v.key = k;
        v.pcm = pcm;
        v.start = -int64_t(k) * 997;
        v.loop = true;
        v.volume = 0.5f;
        m.Start(v);
    }
    std::vector<float> out(kBlock * 2);
    for (auto _ : state) {
        m.Render(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    // Share of one core: time per block over the block's duration.
    state.counters["core_share_pct"] =
        benchmark::Counter(double(state.iterations()) * kBlock / kRate / 100,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Mix32Voices);

} // namespace

namespace {

// The slowest frame of a real-time run while a 720p video starts and plays: the frame's own
// work plus the media sync after it (goal: none over 33 ms).
void BM_LiveFrameWhileA720pVideoStarts(benchmark::State& state) {
    const std::string& file = Clip720();
    if (file.empty()) {
        state.SkipWithError("cannot encode the clip");
        return;
    }
    folio::RegisterPlatformTypes();
    double worst = 0;
    for (auto _ : state) {
        folio::World world;
        folio::GameObject& o = world.CreateObject("Screen");
        auto* p = o.AddComponent<folio::VideoPlayer>();
        auto clip = std::make_shared<folio::VideoClip>();
        clip->file = file;
        clip->length = 2;
        p->SetClip(clip);
        p->playOnAwake = false;
        world.Spawn(o);
        folio::media::LiveMedia media(world);
        for (int frame = 0; frame < 90; ++frame) {
            auto started = std::chrono::steady_clock::now();
            if (frame == 5)
                p->Play();
            world.Step(1.0 / 60);
            media.AfterFrame();
            std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - started;
            worst = std::max(worst, took.count());
            std::this_thread::sleep_until(started + std::chrono::microseconds(16667));
        }
        if (!p->IsPrepared())
            state.SkipWithError("the video never became prepared");
    }
    state.counters["worst_frame_ms"] = worst;
}
BENCHMARK(BM_LiveFrameWhileA720pVideoStarts)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
