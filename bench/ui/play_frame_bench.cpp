// One frame of `folio play` without the window: a 640x480 camera picture through the tracker,
// the book's logic, and a 1280x720 picture with the canvases' text on top, read back as the
// window would show it. Reports the median and the 99th percentile of the frame time.
#include "app/camera_background.h"
#include "app/options.h"
#include "app/register_all.h"
#include "app/run_services.h"
#include "heap_count.h"
#include "platform/engine/world.h"
#include "platform/engine/world_view.h"
#include "render/image_io.h"
#include "render/renderer.h"
#include "scene_data/book.h"
#include "ui/canvas_layer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <vector>

#ifndef FOLIO_SCREEN_BOOK
#error FOLIO_SCREEN_BOOK names the book played
#endif

namespace folio {
namespace {

// World steps, renderer and camera feed all live in one Player, and kWidth by kHeight sizes the
// render target that Frame reads back through Pixels().
constexpr int kWidth = 1280, kHeight = 720;

// A 640x480 camera picture: a checkerboard with some texture for the detector to chew on.
std::string WriteCameraPicture() {
    // The name is fixed, so a later run writes over the same picture instead of leaving a new one
    // in the temporary folder.
    auto file = std::filesystem::temp_directory_path() / "folio_play_bench_camera.png";
    std::vector<uint8_t> rgba(640 * 480 * 4);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            uint8_t* p = &rgba[size_t(y * 640 + x) * 4];
            // Squares are 40 pixels wide. At x=40, y=0 the sum of the square numbers is odd and
            // gives a flat 220; at x=10, y=3 it is even and gives 30 + 109 % 50 = 39, so dark
            // squares vary between 30 and 79.
            uint8_t v = ((x / 40 + y / 40) % 2) ? 220 : uint8_t(30 + (x * 7 + y * 13) % 50);
            p[0] = v, p[1] = uint8_t(v * 3 / 4), p[2] = uint8_t(255 - v), p[3] = 255;
        }
    std::string why;
    if (!render::WritePng(file.string(), 640, 480, rgba.data(), why))
        throw std::runtime_error(why);
    return file.string();
}

// Members are destroyed in reverse order: the screen goes before the renderer it is attached to
// and the world it refers to. The camera callbacks capture this, so a Player must stay at one
// address.
struct Player {
    app::RunOptions options;
    std::optional<scene_data::Book> book;
    std::unique_ptr<World> world;
    std::function<void()> camera;
    std::unique_ptr<render::Renderer> renderer;
    std::unique_ptr<ui::ScreenUi> screen;
    app::CameraBackground background;

    Player() {
        app::RegisterAllTypes();
        options.book = FOLIO_SCREEN_BOOK;
        options.camera = WriteCameraPicture();
        scene_data::Issues issues;
        book = scene_data::ReadBook(options.book, issues);
        if (!book || issues.HasErrors())
            throw std::runtime_error("the book does not read");
        world = std::make_unique<World>(1.0 / 60.0);
        std::string error;
        camera = app::CreateCameraFeed(*book, options, *world, error,
                                       [this](const tracking::Frame& f) { background.Show(f); });
        renderer = render::Renderer::Create(kWidth, kHeight, error);
        if (!camera || !renderer)
            throw std::runtime_error(error);
        screen = std::make_unique<ui::ScreenUi>(*world);
        screen->Attach(*renderer);
        // Set before the input hook is installed, so pictures arriving through that hook find the
        // renderer in place.
        background.renderer = renderer.get();
        world->inputPhase = [this] { camera(); };
        scene_data::RegisterScenes(*world, *book);
        if (!world->SceneLoader().LoadNow(book->startScene, error))
            throw std::runtime_error(error);
        for (int i = 0; i < 10; ++i)
            Frame(); // text rastered, textures uploaded
    }
    void Frame() {
        world->Step(1.0 / 60.0);
        renderer->Render(WorldView(*world));
        benchmark::DoNotOptimize(renderer->Pixels().data());
    }
};

void BM_PlayFrame(benchmark::State& state) {
    // The benchmark library may call this function several times while it looks for an iteration
    // count; a static player is loaded and warmed up once for all of them.
    static Player player;
    std::vector<double> ms;
    // Room for 65536 samples is taken before the allocation count starts, so push_back adds
    // nothing to allocs_per_frame until that many frames have been timed.
    ms.reserve(1 << 16);
    uint64_t before = bench::HeapAllocations();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        player.Frame();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    state.counters["allocs_per_frame"] =
        double(bench::HeapAllocations() - before) / double(state.iterations());
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    // With 200 samples this is index 198, and with a single sample it is index 0.
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}
BENCHMARK(BM_PlayFrame)->Unit(benchmark::kMillisecond)->MinTime(5);

} // namespace
} // namespace folio

BENCHMARK_MAIN();
