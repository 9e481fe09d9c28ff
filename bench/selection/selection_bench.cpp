// Selection hot paths: a remote load streamed to the progress display frame by frame, a cover
// found/lost cycle that makes and destroys a cover model, and the percentage text.
#include "platform/engine/controls.h"
#include "platform/engine/platform_types.h"
#include "platform/remote/memory_remote_content.h"
#include "selection/progress_controller.h"
#include "selection/register_types.h"
#include "selection/start_selection_book.h"

#include <benchmark/benchmark.h>

namespace folio {
namespace {

using StowixSceneLoader::StartSceneAddressLoader;

void RegisterOnce() {
    static bool done = [] {
        RegisterPlatformTypes();
        RegisterSelectionTypes();
        return true;
    }();
    (void)done;
}

// One whole remote load of `range(0)` progress frames, shown by a percentage text and a bar.
void BM_RemoteLoadWithProgressDisplay(benchmark::State& state) {
    RegisterOnce();
    const int frames = static_cast<int>(state.range(0));
    World world;
    MemoryRemoteContent remote(world);
    world.SetRemote(&remote);
    world.pollers.push_back([&] { remote.Poll(); });
    std::vector<float> progress;
    for (int i = 1; i <= frames; ++i)
        progress.push_back(float(i) / float(frames));
    // A failed package: the whole road up to the mark runs, and no scene piles up across runs.
    remote.Add("MainScene",
               {"memory://MainScene", [](World&, Scene&, std::string&) { return true; }, progress,
                AsyncStatus::Failed});

    GameObject& ui = world.CreateObject("UI");
    auto* label = world.CreateObject("Percent", &ui).AddComponent<Text>();
    auto* bar = world.CreateObject("Bar", &ui).AddComponent<Scrollbar>();
    auto* percent = ui.AddComponent<PercentComplete>();
    percent->progressText = label;
    auto* progressBar = ui.AddComponent<ProgressBar>();
    progressBar->scrollbar = bar;
    auto* loader = ui.AddComponent<StartSceneAddressLoader>();
    loader->isAutoStartLoadScene = false;
    loader->loadSceneMode = LoadSceneMode::Additive;
    auto* controller = ui.AddComponent<ProgressController>();
    controller->startSceneAddressLoader = loader;
    controller->percentComplete = percent;
    controller->progressBar = progressBar;
    world.Spawn(ui);
    world.Step();

    for (auto _ : state) {
        loader->SetProgress(0);
        loader->Load();
        while (loader->loadRoutine)
            world.Step();
    }
    state.counters["frames/load"] = frames + 4;
    benchmark::DoNotOptimize(label->text);
}
BENCHMARK(BM_RemoteLoadWithProgressDisplay)->Arg(10)->Arg(100);

// A cover found and lost in turn with the other cover: the model is made and destroyed each time.
void BM_CoverFoundLostCycle(benchmark::State& state) {
    RegisterOnce();
    World world;
    std::vector<ImageTarget*> targets;
    GameObject& covers = world.CreateObject("Covers");
    auto* selector = world.CreateObject("Selector").AddComponent<StartSelectionBook>();
    for (int i = 0; i < 2; ++i) {
        GameObject& c = world.CreateObject("Cover" + std::to_string(i), &covers);
        targets.push_back(c.AddComponent<ImageTarget>());
        selector->targetEventRelays.push_back(c.AddComponent<TargetEventRelay>());
        auto model = std::make_shared<Template>();
        model->root.name = "Model" + std::to_string(i);
        model->root.components.emplace_back(TypeRegistry::Instance().Find("MeshRenderer"));
        for (int k = 0; k < state.range(0); ++k) {
            TemplateNode part;
            part.name = "Part" + std::to_string(k);
            part.components.emplace_back(TypeRegistry::Instance().Find("MeshRenderer"));
            model->root.children.push_back(part);
        }
        selector->modelPrefabs.push_back(model);
    }
    world.Spawn(covers);
    world.Spawn(selector->Object());
    world.Step();
    int i = 0;
    for (auto _ : state) {
        targets[size_t(i)]->SetTracked(true);
        world.Step();
        targets[size_t(i)]->SetTracked(false);
        i = 1 - i;
    }
}
BENCHMARK(BM_CoverFoundLostCycle)->Arg(0)->Arg(20);

void BM_PercentText(benchmark::State& state) {
    float p = 0;
    for (auto _ : state) {
        p = p >= 1.0f ? 0.001f : p + 0.001f;
        benchmark::DoNotOptimize(PercentComplete::Format(p));
    }
}
BENCHMARK(BM_PercentText);

} // namespace
} // namespace folio

BENCHMARK_MAIN();
