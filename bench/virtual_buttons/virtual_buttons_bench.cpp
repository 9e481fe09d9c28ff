// Virtual-button hot paths: a found/lost cycle of a page whose printed buttons are switched and
// re-apply their modes, one press from report to light and sound, and a frame of many fading views.
#include "content/register_types.h"
#include "platform/ar/ar_virtual_button.h"
#include "platform/ar/image_target.h"
#include "platform/engine/platform_types.h"
#include "platform/engine/renderers.h"
#include "platform/engine/world.h"
#include "virtual_buttons/ar_virtual_button_activator.h"
#include "virtual_buttons/audio_clip_virtual_button.h"
#include "virtual_buttons/helper_button_activator.h"
#include "virtual_buttons/register_types.h"
#include "virtual_buttons/toggle_helper.h"
#include "virtual_buttons/toggle_virtual.h"
#include "virtual_buttons/view_virtual_button.h"
#include "virtual_buttons/virtual_button.h"
#include "virtual_buttons/virtual_button_event_manager.h"

#include <benchmark/benchmark.h>

namespace folio {
namespace {

// The benchmarks here all call this, and the library can enter each of them repeatedly; the
// static's initialiser runs the registrations a single time per process.
void RegisterOnce() {
    static bool done = [] {
        RegisterPlatformTypes();
        RegisterContentTypes();
        RegisterVirtualButtonTypes();
        return true;
    }();
    (void)done;
}

// Each call makes a separate setting, so a benchmark that changes its own, as the fading one does
// with timeFede, leaves the others as they were.
std::shared_ptr<VirtualButtonSetting> MakeSetting() {
    auto s = std::make_shared<VirtualButtonSetting>();
    s->colors = {Color{1, 0, 0, 1}, Color{0, 1, 0, 1}, Color{0, 0, 1, 1}};
    return s;
}

// A tracked page with `n` printed buttons, each with a view, a sound and an on-screen twin.
struct PageRig {
    World world;
    std::shared_ptr<VirtualButtonSetting> setting = MakeSetting();
    GameObject* page = nullptr;
    std::vector<ArVirtualButton*> buttons;

    // Builds two trees, the UI with its manager and the page with its buttons, and links them by
    // pointer before either is spawned. With n = 8 the page holds eight buttons, each with one
    // lamp below it, and the UI holds eight twins.
    explicit PageRig(int n) {
        GameObject& ui = world.CreateObject("UI");
        auto* toggle = ui.AddComponent<Toggle>();
        ui.AddComponent<ToggleHelper>()->toggle = toggle;
        GameObject& mode = world.CreateObject("VirtualMode", &ui);
        mode.AddComponent<ToggleVirtual>()->button = mode.AddComponent<Button>();
        GameObject& m = world.CreateObject("Manager", &ui);
        auto* audio = m.AddComponent<AudioSource>();
        auto* manager = m.AddComponent<VirtualButtonEventManager>();
        manager->audioSourceVB = audio;
        manager->setting = setting;

        page = &world.CreateObject("Page");
        page->AddComponent<ImageTarget>();
        page->AddComponent<TargetEventRelay>();
        page->AddComponent<HelperButtonActivator>();
        // One clip is shared by all the buttons, so the rig's size in sounds does not grow with n.
        auto clip = std::make_shared<AudioClip>();
        clip->length = 1;
        for (int i = 0; i < n; ++i) {
            GameObject& b = world.CreateObject("B" + std::to_string(i), page);
            buttons.push_back(b.AddComponent<ArVirtualButton>());
            auto* vb = b.AddComponent<VirtualButton>();
            // The twin hangs under the UI rather than under the printed button, so it is outside
            // the page's tree and is reached through this pointer.
            vb->manualButton = world.CreateObject("Twin", &ui).AddComponent<Button>();
            vb->stateClickButton = StateClickButton::VIRTUAL_AND_MANUAL_CLICK;
            b.AddComponent<AudioClipVirtualButton>()->audioClip = clip;
            GameObject& lamp = world.CreateObject("Lamp", &b);
            auto* view = lamp.AddComponent<ViewVirtualButton>();
            view->rendererMy = lamp.AddComponent<MeshRenderer>();
            // The views and the manager point at the same setting object, so a change to it
            // reaches both.
            view->setting = setting;
        }
        world.CreateObject("Buttons", page).AddComponent<ArVirtualButtonActivator>();
        // The UI goes first, so the manager and the toggles are already in the world when the
        // page's components are spawned.
        world.Spawn(ui);
        world.Spawn(*page);
        // One step before the rig is handed over keeps first-frame work out of the timed loops.
        world.Step();
    }
};

void BM_PageFoundLost(benchmark::State& state) {
    RegisterOnce();
    PageRig rig(static_cast<int>(state.range(0)));
    auto* target = rig.page->GetComponent<ImageTarget>();
    for (auto _ : state) {
        // Found and lost are paired inside one iteration, so the page is back in the untracked
        // state before the next one and the iterations measure the same transition.
        target->SetTracked(true);
        target->SetTracked(false);
    }
    // Items are buttons, not cycles: 100 iterations with 8 buttons count as 800, which makes the
    // rates for 2, 8 and 32 buttons comparable.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PageFoundLost)->Arg(2)->Arg(8)->Arg(32);

// A printed press and release, the reaction wait and the start of the light, frame by frame.
void BM_PressToLight(benchmark::State& state) {
    RegisterOnce();
    PageRig rig(8);
    // The page is found once, outside the loop, so the cost of finding it is not part of a press.
    rig.page->GetComponent<ImageTarget>()->SetTracked(true);
    size_t i = 0;
    for (auto _ : state) {
        // Presses go round the buttons in turn: with eight of them, iterations 0 and 8 both press
        // the first.
        ArVirtualButton* b = rig.buttons[i++ % rig.buttons.size()];
        b->Report(true);
        b->Report(false);
        // These 46 steps are inside the timed body, so the reported time is that of a press, a
        // release and 46 world frames together, not of a single frame.
        for (int f = 0; f < 46; ++f)
            rig.world.Step();
    }
}
BENCHMARK(BM_PressToLight);

// One frame with `n` views fading at once.
void BM_FadingViewsFrame(benchmark::State& state) {
    RegisterOnce();
    World world;
    auto setting = MakeSetting();
    setting->timeFede = 1e6f; // keeps every view in its fade-in
    GameObject& root = world.CreateObject("Root");
    std::vector<ViewVirtualButton*> views;
    for (int i = 0; i < state.range(0); ++i) {
        GameObject& o = world.CreateObject("V", &root);
        auto* view = o.AddComponent<ViewVirtualButton>();
        view->rendererMy = o.AddComponent<MeshRenderer>();
        view->setting = setting;
        views.push_back(view);
    }
    world.Spawn(root);
    // The fades are started once, after spawning and before timing; the loop then measures nothing
    // but world steps.
    for (auto* v : views)
        v->On();
    for (auto _ : state)
        world.Step();
    // Counts view updates, so the runs with 16 and 256 views can be compared per view.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FadingViewsFrame)->Arg(16)->Arg(256);

} // namespace
} // namespace folio

BENCHMARK_MAIN();
