// Content hot paths: a page turn (copy, strip, destroy), a found/lost cycle of the model loader,
// and a frame of many video readiness routines polling players that are not prepared yet.
#include "content/page_player.h"
#include "content/register_types.h"
#include "content/tarvex_marker_loader.h"
#include "content/video_load_events.h"
#include "platform/engine/platform_types.h"

#include <benchmark/benchmark.h>

namespace folio {
namespace {

// The static's initializer runs once per process, so each benchmark can call this and the types
// are still registered a single time. It has to come before TrackedSpread, whose entries are found
// by type name.
void RegisterOnce() {
    static bool done = [] {
        RegisterPlatformTypes();
        RegisterContentTypes();
        return true;
    }();
    (void)done;
}

ComponentEntry Entry(const char* type) {
    return ComponentEntry(TypeRegistry::Instance().Find(type));
}

// A spread built as a tracked page: a target, two printed buttons and `extra` plain children.
std::shared_ptr<Template> TrackedSpread(int extra) {
    auto t = std::make_shared<Template>();
    t->root.name = "Spread";
    t->root.components = {Entry("ImageTarget"), Entry("TargetEventRelay"), Entry("MeshRenderer")};
    for (int i = 0; i < 2; ++i) {
        TemplateNode b;
        b.name = "Button" + std::to_string(i);
        b.components = {Entry("ArVirtualButton"), Entry("HideInPlay"), Entry("MeshRenderer")};
        t->root.children.push_back(b);
    }
    for (int i = 0; i < extra; ++i) {
        TemplateNode c;
        c.name = "Picture" + std::to_string(i);
        c.components = {Entry("SpriteRenderer")};
        t->root.children.push_back(c);
    }
    return t;
}

void BM_PageTurn(benchmark::State& state) {
    RegisterOnce();
    World world;
    GameObject& root = world.CreateObject("UI");
    auto* next = world.CreateObject("Next", &root).AddComponent<Button>();
    auto* player = world.CreateObject("Player", &root).AddComponent<PagePlayer>();
    player->NextPageButton = next;
    for (int i = 0; i < 5; ++i)
        player->pages.push_back(TrackedSpread(static_cast<int>(state.range(0))));
    world.Spawn(root);
    // The first frame after the spawn runs here, outside the timing.
    world.Step();
    for (auto _ : state) {
        next->Tap();
        // The step belongs to the iteration, so whatever a tap leaves for the next frame is timed
        // with it.
        world.Step();
    }
    state.SetItemsProcessed(state.iterations());
}
// The argument is the number of plain pictures in a spread: with the root and the two buttons, 4
// gives 7 nodes and 64 gives 67.
BENCHMARK(BM_PageTurn)->Arg(4)->Arg(64);

void BM_MarkerFoundLost(benchmark::State& state) {
    RegisterOnce();
    World world;
    GameObject& scene = world.CreateObject("Scene");
    auto* loader = world.CreateObject("Loader", &scene).AddComponent<TarvexMarkerLoader>();
    std::vector<TargetEventRelay*> relays;
    for (int i = 0; i < 8; ++i) {
        GameObject& t = world.CreateObject("Target" + std::to_string(i), &scene);
        t.AddComponent<ImageTarget>();
        relays.push_back(t.AddComponent<TargetEventRelay>());
        // Relay and prefab are appended in the same pass, so both lists keep the same length and
        // index i means the same target in each.
        loader->targetEventRelays.push_back(relays.back());
        loader->modelPrefabs.push_back(TrackedSpread(4));
    }
    world.Spawn(scene);
    world.Step();
    size_t i = 0;
    for (auto _ : state) {
        // Targets take turns, 0 to 7 and then 0 again, and each is reported lost before the next
        // is found, so one target at a time is in the found state.
        relays[i % relays.size()]->ReportFound();
        world.Step();
        relays[i % relays.size()]->ReportLost();
        world.Step();
        ++i;
    }
    // An iteration counts as two items, one found and one lost, each with its own frame.
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_MarkerFoundLost);

void BM_VideoReadinessPolling(benchmark::State& state) {
    RegisterOnce();
    World world;
    GameObject& root = world.CreateObject("Videos");
    auto clip = std::make_shared<VideoClip>();
    // So long a preparation time keeps the players unprepared for the whole run; otherwise the
    // readiness routines would finish and the loop would time idle frames.
    clip->prepareTime = 1e9;
    for (int64_t i = 0; i < state.range(0); ++i) {
        GameObject& o = world.CreateObject("Video", &root);
        auto* player = o.AddComponent<VideoPlayer>();
        player->SetClip(clip);
        o.AddComponent<VideoPlayerEvent>()->targetVideoPlayer = player;
    }
    world.Spawn(root);
    for (int f = 0; f < 10; ++f)
        world.Step();
    for (auto _ : state)
        world.Step();
    // One item is one player in one frame, so the rates for 100 and 1000 players can be compared
    // directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VideoReadinessPolling)->Arg(100)->Arg(1000);

} // namespace
} // namespace folio

BENCHMARK_MAIN();
