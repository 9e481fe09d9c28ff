// Loading and tearing down big scenes, beside a plain JSON parse of the same file. Each object has
// a renderer, a per-frame component and a video player whose target renderer is the object before
// it, named by path; "flat" puts every object at the root, "grouped" puts them 100 to a group.
#include "effects/register_types.h"
#include "platform/engine/platform_types.h"
#include "platform/engine/world.h"
#include "scene_data/book.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace folio {
namespace {

constexpr int kGroupSize = 100;

// Compact: 50,000 of them stay below the reader's file size limit.
std::string ObjectJson(int i, const std::string& neighbourPath) {
    std::ostringstream o;
    o << R"({"name":"O)" << i << R"(","components":[{"type":"MeshRenderer"},)"
      << R"({"type":"Rotate3DModel"},{"type":"VideoPlayer","targetRenderer":")" << neighbourPath
      << R"("}]})";
    return o.str();
}

std::string SceneJson(int count, bool grouped) {
    std::ostringstream s;
    s << R"({"format":"folio-scene/1","name":"Big","objects":[)";
    auto path = [&](int i) {
        return grouped ? "/G" + std::to_string(i / kGroupSize) + "/O" + std::to_string(i)
                       : "/O" + std::to_string(i);
    };
    for (int i = 0; i < count; ++i) {
        bool groupStart = grouped && i % kGroupSize == 0;
        if (groupStart)
            s << (i ? "]}," : "") << R"({"name":"G)" << i / kGroupSize << R"(","children":[)";
        else if (i)
            s << ",";
        s << ObjectJson(i, path(i ? i - 1 : count - 1));
    }
    if (grouped && count)
        s << "]}";
    s << "]}";
    return s.str();
}

// One book folder per shape, written once per run.
const std::filesystem::path& BookFor(int count, bool grouped) {
    static std::map<std::pair<int, bool>, std::filesystem::path> books;
    auto& dir = books[{count, grouped}];
    if (dir.empty()) {
        dir = std::filesystem::temp_directory_path() /
              ("folio_scene_bench_" + std::to_string(count) + (grouped ? "g" : "f"));
        std::filesystem::create_directories(dir / "scenes");
        std::ofstream(dir / "book.json")
            << R"({"format": "folio-book/1", "name": "Big", "version": "1", "startScene": "Big",)"
            << R"( "scenes": {"Big": "scenes/big.json"}})";
        std::ofstream(dir / "scenes" / "big.json") << SceneJson(count, grouped);
    }
    return dir;
}

void Register() {
    static bool done = [] {
        RegisterPlatformTypes();
        RegisterEffectsTypes();
        return true;
    }();
    (void)done;
}

void Arguments(benchmark::internal::Benchmark* b) {
    for (int count : {10'000, 50'000})
        for (int grouped : {0, 1})
            b->Args({count, grouped});
    b->Unit(benchmark::kMillisecond);
}

void BM_ParseJsonOnly(benchmark::State& state) {
    std::ifstream in(BookFor(int(state.range(0)), state.range(1)) / "scenes" / "big.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
}
BENCHMARK(BM_ParseJsonOnly)->Apply(Arguments);

// Read and check the book, then build the scene's objects and run their steps.
void BM_LoadScene(benchmark::State& state) {
    Register();
    const auto& dir = BookFor(int(state.range(0)), state.range(1));
    for (auto _ : state) {
        scene_data::Issues issues;
        auto book = scene_data::ReadBook(dir, issues);
        if (!book || issues.HasErrors()) {
            state.SkipWithError("the bench book does not check");
            return;
        }
        World world;
        scene_data::RegisterScenes(world, *book);
        std::string error;
        benchmark::DoNotOptimize(world.SceneLoader().LoadNow("Big", error));
        state.PauseTiming();
        world.DestroyAllScenes();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadScene)->Apply(Arguments);

void BM_TearDownScene(benchmark::State& state) {
    Register();
    scene_data::Issues issues;
    auto book = scene_data::ReadBook(BookFor(int(state.range(0)), state.range(1)), issues);
    for (auto _ : state) {
        state.PauseTiming();
        World world;
        scene_data::RegisterScenes(world, *book);
        std::string error;
        world.SceneLoader().LoadNow("Big", error);
        world.Step();
        state.ResumeTiming();
        world.DestroyAllScenes();
    }
}
BENCHMARK(BM_TearDownScene)->Apply(Arguments);

} // namespace
} // namespace folio

BENCHMARK_MAIN();
