/*
 * Sends presses and releases at screen positions and counts which controls and objects react.
 * PointerInput remembers what Down hit and compares it with what lies under Up, so every click
 * here needs the two calls in that order. The canvas tests use real controls in a UiWorld, while
 * the collider test swaps in a picker that decides by x alone, so no geometry is needed.
 */
#include "platform/engine/renderers.h"
#include "ui/pointer_input.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

namespace folio::ui {
namespace {

constexpr int W = 1080, H = 1920;

// A world with one 200x100 button in the middle, which covers x 440 to 640 and y 910 to 1010. The
// constructor already calls Start, so objects added afterwards must be spawned separately.
struct ButtonBook : UiWorld {
    ButtonBook() {
        GameObject& o = Box("Button", 0, 0, 200, 100);
        o.AddComponent<Image>();
        button = o.AddComponent<Button>();
        Start();
    }
    Button* button;
};

TEST(Pointer, DownAndUpOnAButtonFireItOnce) {
    ButtonBook book;
    PointerInput pointer(book.world, W, H);
    pointer.Down(540, 960);
    EXPECT_EQ(pointer.PressedControl(), book.button);
    EXPECT_EQ(book.button->onClick.RaiseCount(), 0u) << "a click fires on release";
    // The release point differs from the press point but is still on the button, so small movement
    // does not cancel the click.
    pointer.Up(545, 965);
    EXPECT_EQ(book.button->onClick.RaiseCount(), 1u);
    EXPECT_EQ(pointer.PressedControl(), nullptr);
}

TEST(Pointer, NothingFiresWhereATapWouldNotReach) {
    struct Case {
        const char* name;
        void (*setup)(ButtonBook&);
        float x, y;
    } cases[] = {
        {"outside the button", [](ButtonBook&) {}, 100, 100},
        {"canvas disabled", [](ButtonBook& b) { b.canvas->SetEnabled(false); }, 540, 960},
        {"not interactable", [](ButtonBook& b) { b.button->interactable = false; }, 540, 960},
        {"under an image on top",
         [](ButtonBook& b) {
             // With its default rect the cover fills the canvas, and as a later sibling it lies
             // above the button. It has no control of its own, yet it still blocks the tap.
             GameObject& cover = b.world.CreateObject("Cover", b.canvasObject);
             cover.AddComponent<Image>();
             b.world.Spawn(cover);
         },
         540, 960},
    };
    for (auto& c : cases) {
        // Each case gets a new book, because the setups change its state and the count must start
        // from zero.
        ButtonBook book;
        c.setup(book);
        PointerInput pointer(book.world, W, H);
        pointer.Down(c.x, c.y);
        pointer.Up(c.x, c.y);
        EXPECT_EQ(book.button->onClick.RaiseCount(), 0u) << c.name;
    }
}

TEST(Pointer, ReleaseAwayFromThePressedButtonIsNoClick) {
    ButtonBook book;
    PointerInput pointer(book.world, W, H);
    pointer.Down(540, 960);
    pointer.Up(100, 100);
    EXPECT_EQ(book.button->onClick.RaiseCount(), 0u);
}

TEST(Pointer, ToggleFlipsThroughItsLabel) {
    UiWorld ui;
    GameObject& o = ui.Box("Toggle", 0, 0, 300, 100);
    auto* toggle = o.AddComponent<Toggle>();
    GameObject& label = ui.Box("Label", 0, 0, 300, 100, &o);
    // The label fills the toggle's whole rect, and the toggle has no image of its own, so the tap
    // lands on the text and has to be passed up to the parent.
    label.AddComponent<Text>()->text = "Помощник";
    ui.Start();
    PointerInput pointer(ui.world, W, H);
    pointer.Down(540, 960);
    pointer.Up(540, 960);
    EXPECT_TRUE(toggle->IsOn());
}

struct Counter : Component, PointerClickHandler {
    int downs = 0, ups = 0, clicks = 0;
    void OnPointerDown() override { ++downs; }
    void OnPointerUp() override { ++ups; }
    void OnPointerClick() override { ++clicks; }
};

// Picks by screen half: the left half is model A, the right half model B.
struct HalfPicker : ColliderPicker {
    // At a width of 640 the border is x = 320, so the test's 100 and 110 pick A and 500 picks B.
    GameObject *a = nullptr, *b = nullptr;
    GameObject* Pick(float x, float, int width, int) override { return x < width / 2 ? a : b; }
};

TEST(Pointer, CollidersGetPressReleaseAndClickOnlyOnTheSameOne) {
    RegisterPlatformTypes();
    World world;
    HalfPicker picker;
    Counter* counters[2];
    GameObject* models[2];
    for (int i = 0; i < 2; ++i) {
        models[i] = &world.CreateObject(i ? "B" : "A");
        models[i]->AddComponent<Collider>();
        // The object takes ownership and hands back a base pointer, hence the cast. The raw
        // pointers stay usable because the world outlives the checks.
        counters[i] = static_cast<Counter*>(models[i]->AddComponent(std::make_unique<Counter>()));
        world.Spawn(*models[i]);
    }
    picker.a = models[0];
    picker.b = models[1];
    PointerInput pointer(world, 640, 480, &picker);
    pointer.Down(100, 100);
    pointer.Up(110, 100);
    EXPECT_EQ(counters[0]->clicks, 1);
    pointer.Down(100, 100);
    pointer.Up(500, 100);
    EXPECT_EQ(counters[0]->downs, 2);
    // The second release happens over B but is still delivered to A, so each press is matched by a
    // release on the same object.
    EXPECT_EQ(counters[0]->ups, 2);
    EXPECT_EQ(counters[0]->clicks, 1) << "down on A, up on B is no click";
    // The counters only ever go up, so a sum of zero means that B received none of the three
    // calls.
    EXPECT_EQ(counters[1]->downs + counters[1]->ups + counters[1]->clicks, 0);
}

} // namespace
} // namespace folio::ui
