/*
 * Paints small canvases and inspects the list of quads that comes out, without any graphics
 * device. Each test builds a UiWorld, adds controls, calls Start and then hands a view of the
 * world to CanvasPainter. The number of quads shows what is visible, and their boxes, colours and
 * pixel versions show how it is drawn. Tests that paint twice keep the same painter, since its
 * memory of earlier text is part of what they check.
 */
#include "platform/engine/media.h"
#include "ui/canvas_painter.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

namespace folio::ui {
namespace {

// The reference resolution is the screen's, so rects are screen pixels from the centre.
constexpr int W = 1080, H = 1920;

// The 400x400 box is centred on (540, 960). A 200x100 sprite is twice as wide as it is high, so it
// keeps the full width, 340 to 740, and gets half the height, 860 to 1060.
TEST(Painter, ImageKeepsItsSpriteAspectAndColour) {
    UiWorld ui;
    auto* image = ui.Box("Picture", 0, 0, 400, 400).AddComponent<Image>();
    auto sprite = std::make_shared<Sprite>();
    sprite->width = 200;
    sprite->height = 100;
    image->sprite = sprite;
    image->preserveAspect = true;
    image->color = {1, 0, 0, 0.5f};
    ui.Start();
    CanvasPainter painter;
    render::ScreenQuadList quads;
    painter.Paint(WorldView(ui.world), W, H, quads);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].x0, 340);
    EXPECT_FLOAT_EQ(quads[0].x1, 740);
    EXPECT_FLOAT_EQ(quads[0].y0, 860);
    EXPECT_FLOAT_EQ(quads[0].y1, 1060);
    EXPECT_EQ(quads[0].sprite, sprite.get());
    EXPECT_EQ(quads[0].color, (Color{1, 0, 0, 0.5f}));
}

TEST(Painter, ButtonTintFollowsPressAndInteractable) {
    UiWorld ui;
    GameObject& o = ui.Box("Button", 0, 0, 200, 100);
    o.AddComponent<Image>();
    auto* button = o.AddComponent<Button>();
    ui.Start();
    CanvasPainter painter;
    render::ScreenQuadList quads;
    // Paints afresh and returns the colour of the first quad. The image keeps its default colour,
    // so what comes back is the button's tint. The list is emptied first so that index 0 belongs
    // to this paint, and at() throws if nothing was drawn.
    auto colour = [&](const Component* pressed) {
        quads.clear();
        painter.Paint(WorldView(ui.world), W, H, quads, pressed);
        return quads.at(0).color;
    };
    EXPECT_EQ(colour(nullptr), Color::White());
    // The pressed control is an argument to Paint, not a state of the button, so the same button
    // can be painted both ways without any pointer input.
    Color pressed = colour(button);
    EXPECT_LT(pressed.r, 0.9f);
    EXPECT_EQ(pressed.a, 1);
    button->interactable = false;
    EXPECT_LT(colour(button).a, 1) << "not interactable wins over pressed";
}

TEST(Painter, ToggleGraphicShowsOnlyWhileOn) {
    UiWorld ui;
    GameObject& o = ui.Box("Toggle", 0, 0, 100, 100);
    o.AddComponent<Image>();
    auto* toggle = o.AddComponent<Toggle>();
    GameObject& mark = ui.Box("Checkmark", 0, 0, 50, 50, &o);
    mark.AddComponent<Image>();
    toggle->graphic = &mark;
    ui.Start();
    CanvasPainter painter;
    render::ScreenQuadList quads;
    painter.Paint(WorldView(ui.world), W, H, quads);
    // The toggle starts off, so only its background is drawn; switching it on adds the checkmark
    // as a second quad.
    EXPECT_EQ(quads.size(), 1u);
    toggle->SetIsOn(true);
    quads.clear();
    painter.Paint(WorldView(ui.world), W, H, quads);
    EXPECT_EQ(quads.size(), 2u);
    EXPECT_TRUE(mark.ActiveSelf()) << "drawing changes no book state";
}

TEST(Painter, DisabledCanvasAndInactiveObjectsDrawNothing) {
    UiWorld ui;
    ui.Box("A", 0, 0, 10, 10).AddComponent<Image>();
    GameObject& b = ui.Box("B", 0, 0, 10, 10);
    b.AddComponent<Image>();
    b.SetActive(false);
    ui.Start();
    CanvasPainter painter;
    render::ScreenQuadList quads;
    painter.Paint(WorldView(ui.world), W, H, quads);
    // Only A is drawn: B has an image too, but its object is inactive.
    EXPECT_EQ(quads.size(), 1u);
    // Disabling the canvas component is enough to hide A as well, although A itself stays active.
    ui.canvas->SetEnabled(false);
    quads.clear();
    painter.Paint(WorldView(ui.world), W, H, quads);
    EXPECT_TRUE(quads.empty());
}

TEST(Painter, TextIsRasterisedOnceUntilItChanges) {
    UiWorld ui;
    auto* text = ui.Box("Label", 0, 0, 600, 200).AddComponent<Text>();
    text->text = "Загрузка";
    text->color = {0, 0, 1, 1};
    text->alignment = TextAnchor::MiddleCenter;
    ui.Start();
    CanvasPainter painter;
    render::ScreenQuadList quads;
    painter.Paint(WorldView(ui.world), W, H, quads);
    ASSERT_EQ(quads.size(), 1u);
    ASSERT_NE(quads[0].pixels, nullptr);
    // The text colour travels on the quad.
    EXPECT_EQ(quads[0].color, (Color{0, 0, 1, 1}));
    // The number is copied because the list is cleared and refilled by later paints. Pixels with
    // an unchanged version need no new upload, so it must stay the same for the same text and
    // size.
    uint64_t version = quads[0].pixels->version;
    // The 600-pixel box centred on 540 runs from 240 to 840, and the text has to stay within it.
    EXPECT_GE(quads[0].x0, 240);
    EXPECT_LE(quads[0].x1, 840);
    quads.clear();
    painter.Paint(WorldView(ui.world), W, H, quads);
    EXPECT_EQ(quads[0].pixels->version, version) << "unchanged text keeps its pixels";
    text->text = "Готово";
    quads.clear();
    painter.Paint(WorldView(ui.world), W, H, quads);
    EXPECT_NE(quads[0].pixels->version, version);
    quads.clear();
    painter.Paint(WorldView(ui.world), 540, 960, quads);
    EXPECT_NE(quads[0].pixels->version, version + 1) << "a new screen size re-rasterises";
}

TEST(Painter, VideoFrameShowsInItsTargetImage) {
    UiWorld ui;
    auto* image = ui.Box("Screen", 0, 0, 320, 240).AddComponent<Image>();
    // The player is a separate root outside the canvas, so it has to be spawned on its own after
    // Start. It reaches the screen only through targetImage.
    GameObject& player = ui.world.CreateObject("Player");
    auto* video = player.AddComponent<VideoPlayer>();
    video->targetImage = image;
    std::vector<uint8_t> rgba(4 * 4 * 4, 200);
    // A 4x4 frame with four bytes a pixel needs 64 bytes, and 7 is its version number.
    video->SetFrame({4, 4, rgba.data(), 7});
    ui.Start();
    ui.world.Spawn(player);
    CanvasPainter painter;
    render::ScreenQuadList quads;
    painter.Paint(WorldView(ui.world), W, H, quads);
    ASSERT_EQ(quads.size(), 1u);
    ASSERT_NE(quads[0].pixels, nullptr);
    // The quad points at the very buffer given to SetFrame, so that buffer must outlive any use of
    // the quads.
    EXPECT_EQ(quads[0].pixels->rgba, rgba.data());
    EXPECT_EQ(quads[0].pixels->version, 7u);
}

} // namespace
} // namespace folio::ui
