// Effect hot paths: a frame of many moving models, a picture tap that resets another picture, a
// model click that reverses a scaling. Reports heap allocations per iteration.
#include "effects/alpha_appearance.h"
#include "effects/auto_rotate.h"
#include "effects/bucket_wheel_rotation.h"
#include "effects/image_clicker.h"
#include "effects/model_3d_set_active.h"
#include "effects/model_rotation_to_camera.h"
#include "effects/register_types.h"
#include "effects/rotate_3d_model.h"
#include "effects/scale_model_click.h"
#include "heap_count.h"
#include "platform/engine/platform_types.h"

#include <benchmark/benchmark.h>

namespace folio {
namespace {

void Setup() {
    static bool done = [] {
        RegisterPlatformTypes();
        RegisterEffectsTypes();
        return true;
    }();
    (void)done;
}

void ReportAllocations(benchmark::State& state, uint64_t before) {
    state.counters["allocs/iter"] =
        benchmark::Counter(double(bench::HeapAllocations() - before) / double(state.iterations()));
}

// N models, each with the three rotators, a camera-facing turner, an audio switch and a fade.
void BM_FrameOfMovingModels(benchmark::State& state) {
    Setup();
    World world;
    GameObject& cameraObject = world.CreateObject("Camera");
    cameraObject.AddComponent<Camera>()->isMain = true;
    cameraObject.SetLocalPosition({0, 1, -5});
    world.Spawn(cameraObject);
    GameObject& root = world.CreateObject("Root");
    for (int64_t i = 0; i < state.range(0); ++i) {
        GameObject& model = world.CreateObject("Model", &root);
        model.SetLocalPosition({float(i % 10), 0, float(i / 10)});
        model.AddComponent<AutoRotate>()->targetTransform = &model;
        model.AddComponent<Rotate3DModel>()->speedRotate = 30;
        model.AddComponent<BucketWheelRotation>();
        auto* turner = model.AddComponent<ModelRotationToCamera>();
        turner->modelTransform = &model;
        auto* audio = model.AddComponent<AudioSource>();
        auto* fade = model.AddComponent<AlphaAppearance>();
        fade->rendererMat = model.AddComponent<MeshRenderer>();
        fade->speed = 1e9f; // keeps fading for the whole run
        GameObject& off = world.CreateObject("Off", &model);
        GameObject& on = world.CreateObject("On", &model);
        auto* switcher = model.AddComponent<Model3DSetActive>();
        switcher->audioSource = audio;
        switcher->GO_Off = &off;
        switcher->GO_1_On = switcher->GO_2_On = switcher->GO_3_On = switcher->GO_4_On = &on;
    }
    world.Spawn(root);
    for (int i = 0; i < 20; ++i)
        world.Step();
    uint64_t before = bench::HeapAllocations();
    for (auto _ : state)
        world.Step();
    ReportAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameOfMovingModels)->Arg(10)->Arg(100)->Arg(1000);

// Two pictures tapped in turn: each tap resets the other (narration stop, return home, finish
// event) and starts a new effect routine.
void BM_PictureTapResetsTheOther(benchmark::State& state) {
    Setup();
    World world;
    GameObject& root = world.CreateObject("Root");
    GameObject& forward = world.CreateObject("Forward", &root);
    Button* buttons[2];
    for (int i = 0; i < 2; ++i) {
        GameObject& home = world.CreateObject("Home", &root);
        GameObject& picture = world.CreateObject("Picture", &home);
        auto* clicker = root.AddComponent<ImageClicker>();
        clicker->targetTransform = &picture;
        clicker->targetAnimation = picture.AddComponent<Animation>();
        clicker->audioSource = picture.AddComponent<AudioSource>();
        clicker->transformForward = &forward;
        clicker->button = buttons[i] = picture.AddComponent<Button>();
    }
    world.Spawn(root);
    world.Step();
    int next = 0;
    uint64_t before = bench::HeapAllocations();
    for (auto _ : state) {
        buttons[next]->Tap();
        next ^= 1;
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_PictureTapResetsTheOther);

// A model click that stops the running scaling routine and starts the opposite one.
void BM_ModelClickReverses(benchmark::State& state) {
    Setup();
    World world;
    GameObject& root = world.CreateObject("Root");
    GameObject& model = world.CreateObject("Model", &root);
    auto* button = root.AddComponent<Button>();
    auto* scaler = root.AddComponent<ScaleModelClick>();
    scaler->transformTarget = &model;
    scaler->button = button;
    world.Spawn(root);
    world.Step();
    uint64_t before = bench::HeapAllocations();
    for (auto _ : state) {
        button->Tap();
        world.Step();
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_ModelClickReverses);

} // namespace
} // namespace folio

BENCHMARK_MAIN();
