// The canvases' share of a frame: laying out and listing a page of controls whose texts are
// cached, and rasterising a label when its text changes (the loading percentage does, often).
#include "platform/engine/controls.h"
#include "platform/engine/platform_types.h"
#include "platform/engine/world.h"
#include "ui/canvas_painter.h"
#include "ui/font_set.h"
#include "ui/text_raster.h"

#include <benchmark/benchmark.h>

namespace folio::ui {
namespace {

// 40 buttons with labels, a progress bar and a paragraph: a busy book screen.
struct BusyScreen {
    BusyScreen() {
        RegisterPlatformTypes();
        GameObject& canvas = world.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        for (int i = 0; i < 40; ++i) {
            GameObject& b = world.CreateObject("Button" + std::to_string(i), &canvas);
            b.SetRect({{0, 0},
                       {0, 0},
                       {0, 0},
                       {float(20 + (i % 4) * 260), float(20 + i / 4 * 120)},
                       {240, 100}});
            b.AddComponent<Image>();
            b.AddComponent<Button>();
            GameObject& label = world.CreateObject("Label", &b);
            auto* t = label.AddComponent<Text>();
            t->text = "Страница " + std::to_string(i + 6);
            t->alignment = TextAnchor::MiddleCenter;
        }
        GameObject& para = world.CreateObject("Paragraph", &canvas);
        para.SetRect({{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {-40, 400}});
        para.AddComponent<Text>()->text =
            "Смотритель маяка каждое утро поднимался по винтовой лестнице и считал ступени.";
        world.Spawn(canvas);
    }
    World world;
};

void BM_PaintBusyScreen(benchmark::State& state) {
    BusyScreen screen;
    CanvasPainter painter;
    render::ScreenQuadList quads;
    for (auto _ : state) {
        quads.clear();
        painter.Paint(WorldView(screen.world), 1280, 720, quads);
        benchmark::DoNotOptimize(quads.data());
    }
}
BENCHMARK(BM_PaintBusyScreen);

void BM_RasterPercentLabel(benchmark::State& state) {
    TextImage image;
    int n = 0;
    for (auto _ : state) {
        std::string text = std::to_string(n++ % 101) + "%";
        RasterText(*FontSet::Default(), text, 32, 200, 60, TextAnchor::MiddleRight, image);
        benchmark::DoNotOptimize(image.rgba.data());
    }
}
BENCHMARK(BM_RasterPercentLabel);

// A wrapped paragraph when its text changes: Russian alone (the baseline) against the same length
// mixing Hebrew with digits, Arabic and Japanese (bidi, several runs, a fallback font).
void BM_RasterParagraph(benchmark::State& state) {
    const char* texts[] = {
        "Смотритель маяка каждое утро поднимался по винтовой лестнице и считал ступени.",
        "Смотритель שלום 2026 маяка مرحبا بكم каждое 日本語のテキスト утро и считал ступени.",
    };
    const char* text = texts[state.range(0)];
    TextImage image;
    RasterText(*FontSet::Default(), text, 32, 400, 300, TextAnchor::UpperLeft, image);
    for (auto _ : state) {
        RasterText(*FontSet::Default(), text, 32, 400, 300, TextAnchor::UpperLeft, image);
        benchmark::DoNotOptimize(image.rgba.data());
    }
    state.SetLabel(state.range(0) ? "mixed scripts" : "Russian");
}
BENCHMARK(BM_RasterParagraph)->Arg(0)->Arg(1);

} // namespace
} // namespace folio::ui
