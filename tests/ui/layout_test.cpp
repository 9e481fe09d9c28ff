/*
 * Places rects on a screen and compares the resulting boxes with numbers worked out by hand. The
 * table-driven test hangs two nested rects under a canvas, asks BoxOf for the inner one and turns
 * it into screen coordinates with ToScreen, so anchors, nesting and canvas scale are checked
 * together. The other tests go a level lower: they call ChildBox and CanvasScale directly, or pass
 * EffectiveRect a scrollbar handle whose rect depends on the bar's state.
 */
#include "platform/engine/controls.h"
#include "platform/engine/platform_types.h"
#include "platform/engine/world.h"
#include "ui/canvas_layout.h"
#include "ui/canvas_walker.h"

#include <gtest/gtest.h>

namespace folio::ui {
namespace {

RectLayout Rect(Vector2 aMin, Vector2 aMax, Vector2 pivot, Vector2 pos, Vector2 size) {
    return {aMin, aMax, pivot, pos, size};
}

// One row of the table. The outer rect sits directly under the canvas and the inner one under the
// outer; a default RectLayout fills its parent, so rows that need only one rect leave the outer at
// its default.
struct LayoutCase {
    const char* name;
    int width, height;
    RectLayout outer, inner;
    std::array<float, 4> expected; // inner's screen box, top-left origin, y down
};

// A 1080×1920 reference: a portrait phone draws at scale 1, a 1280×720 window at 720/1080.
const LayoutCase kCases[] = {
    {"default fills the screen", 1080, 1920, RectLayout{}, RectLayout{}, {0, 0, 1080, 1920}},
    {"centred 200x100",
     1080,
     1920,
     RectLayout{},
     Rect({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}),
     {440, 910, 640, 1010}},
    {"lower-left corner, offset",
     1080,
     1920,
     RectLayout{},
     Rect({0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}),
     {10, 1850, 110, 1900}},
    {"top stretch band",
     1080,
     1920,
     RectLayout{},
     Rect({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {-40, 160}),
     {20, 0, 1060, 160}},
    {"nested: child centred in a lower-right panel",
     1080,
     1920,
     Rect({1, 0}, {1, 0}, {1, 0}, {0, 0}, {400, 300}),
     Rect({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}),
     {830, 1720, 930, 1820}},
    {"landscape scales by the narrow side",
     1280,
     720,
     RectLayout{},
     Rect({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 150}),
     {540, 310, 740, 410}},
    {"landscape nested top-right",
     1280,
     720,
     Rect({1, 1}, {1, 1}, {1, 1}, {-30, -30}, {600, 300}),
     Rect({0, 0}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}),
     {860, 120, 1260, 220}},
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

// In the last row the scale is 720/1080, so the 600x300 panel becomes 400x200 and its offset of
// -30 becomes -20. It spans x 860 to 1260 and y 20 to 220 from the top; the inner rect stretches
// over its lower half, which gives 860, 120, 1260, 220.
TEST_P(Layout, RectLandsWhereItsAnchorsSay) {
    RegisterPlatformTypes();
    const LayoutCase& c = GetParam();
    World world;
    GameObject& root = world.CreateObject("Canvas");
    root.AddComponent<Canvas>();
    GameObject& outer = world.CreateObject("Outer", &root);
    outer.SetRect(c.outer);
    GameObject& inner = world.CreateObject("Inner", &outer);
    inner.SetRect(c.inner);
    world.Spawn(root);
    UiBox box;
    ASSERT_TRUE(BoxOf(inner, c.width, c.height, box));
    // Anchors count from the bottom, so the vertical edges swap as they are flipped: a rect from
    // 20 to 70 above the bottom of a 1920 screen comes out as 1850 to 1900.
    auto r = ToScreen(box, c.height);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(r[i], c.expected[i], 0.01) << c.name << " [" << i << "]";
}

// The instantiated suite is called Cases/Layout, so the plain tests named Layout do not clash with
// it and do not use its fixture.
INSTANTIATE_TEST_SUITE_P(Cases, Layout, ::testing::ValuesIn(kCases));

TEST(Layout, LocalScaleGrowsAboutThePivotAndScalesChildren) {
    UiBox screen{0, 0, 1000, 1000, 1, 1};
    RectLayout r = Rect({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 100});
    // The anchor point is at 500 and the pivot is the rect's own lower-left corner, so doubling
    // leaves x0 in place and moves x1 to 500 + 100 * 2 = 700.
    UiBox b = ChildBox(screen, r, 2, 2);
    EXPECT_FLOAT_EQ(b.x0, 500);
    EXPECT_FLOAT_EQ(b.x1, 700);
    EXPECT_FLOAT_EQ(b.scaleX, 2);
    // The parent's scale of 2 applies to both offset and size: 500 + 10 * 2 = 520, then 520 + 10 *
    // 2 = 540.
    UiBox child = ChildBox(b, Rect({0, 0}, {0, 0}, {0, 0}, {10, 0}, {10, 10}));
    EXPECT_FLOAT_EQ(child.x0, 520) << "a child's offsets scale with its parent";
    EXPECT_FLOAT_EQ(child.x1, 540);
}

TEST(Layout, ObjectOffCanvasHasNoBox) {
    RegisterPlatformTypes();
    World world;
    GameObject& root = world.CreateObject("Model");
    world.Spawn(root);
    UiBox box;
    // Nothing above this object carries a Canvas, so there is no screen rect to start from and the
    // call reports failure.
    EXPECT_FALSE(BoxOf(root, 640, 480, box));
}

TEST(Layout, ReferenceResolutionOfALandscapeCanvas) {
    Canvas c;
    c.referenceResolution = {1920, 1080};
    // The narrow sides are compared, here 720 against 1080, although both the screen and the
    // reference are landscape.
    EXPECT_FLOAT_EQ(CanvasScale(c, 1280, 720), 720.0f / 1080.0f);
    c.referenceResolution = {0, -1}; // unusable: the default's narrow side
    EXPECT_FLOAT_EQ(CanvasScale(c, 540, 960), 0.5f);
}

TEST(Layout, ScrollbarHandleSpansItsSizeAtItsValue) {
    RegisterPlatformTypes();
    World world;
    GameObject& root = world.CreateObject("Canvas");
    root.AddComponent<Canvas>();
    GameObject& bar = world.CreateObject("Bar", &root);
    // At 1080x1920 the canvas scale is 1, so this bar is 1000 pixels wide from the left edge and
    // the fractions below can be read off as thousandths.
    bar.SetRect(Rect({0, 0}, {0, 0}, {0, 0}, {0, 0}, {1000, 100}));
    GameObject& area = world.CreateObject("Area", &bar);
    GameObject& handle = world.CreateObject("Handle", &area);
    auto* s = bar.AddComponent<Scrollbar>();
    s->handle = &handle;
    world.Spawn(root);
    struct Step {
        ScrollbarDirection dir;
        float size, value, x0, x1;
    } steps[] = {{ScrollbarDirection::LeftToRight, 0.25f, 0, 0, 250},
                 {ScrollbarDirection::LeftToRight, 0.5f, 1, 500, 1000},
                 {ScrollbarDirection::RightToLeft, 0.25f, 0, 750, 1000},
                 {ScrollbarDirection::LeftToRight, 1.5f, 0, 0, 1000}};
    // The value moves the handle through whatever track its size leaves free. Size 0.5 at value 1
    // starts at (1 - 0.5) * 1000 = 500; right to left, size 0.25 at value 0 rests against the
    // right end, 750 to 1000. A size of 1.5 is held to the full track.
    for (auto& st : steps) {
        s->direction = st.dir;
        s->size = st.size;
        s->value = st.value;
        UiBox box;
        ASSERT_TRUE(BoxOf(area, 1080, 1920, box));
        UiBox hb = ChildBox(box, EffectiveRect(handle));
        EXPECT_NEAR(hb.x0, st.x0, 0.01) << st.size << " " << st.value;
        EXPECT_NEAR(hb.x1, st.x1, 0.01) << st.size << " " << st.value;
    }
}

} // namespace
} // namespace folio::ui
