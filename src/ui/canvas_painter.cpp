/*
 * Turns the images and texts on the canvases into screen quads, appended in the order the walker
 * visits them. Each paint takes a new number, gathers the video players that have a frame, walks
 * the objects and stamps every cached text or video entry it uses. Entries left without the
 * current stamp are dropped at the end. Quads point into these cached entries, so a quad list is
 * good only until the next paint, which may rewrite or erase them.
 */
#include "ui/canvas_painter.h"

#include "platform/engine/controls.h"
#include "platform/engine/game_object.h"
#include "platform/engine/media.h"
#include "ui/font_set.h"

#include <cmath>

namespace folio::ui {

namespace {

// Index in the high half, generation in the low: index 3, generation 2 gives 0x300000002. The same
// index with another generation is another key.
uint64_t KeyOf(const Handleable& h) {
    return (uint64_t{h.Handle().index} << 32) | h.Handle().generation;
}

Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// The largest rect of the picture's aspect inside the box, centred.
void FitAspect(float& x0, float& y0, float& x1, float& y1, int w, int h) {
    // A picture without a size would divide by zero below; the rect then stays the full box.
    if (w <= 0 || h <= 0)
        return;
    float bw = x1 - x0, bh = y1 - y0;
    float aspect = static_cast<float>(w) / static_cast<float>(h);
    // A 200x100 box and a square picture: 2 > 1, so the width becomes 100 and x0 moves right by
    // 50.
    if (bw / bh > aspect) {
        float fw = bh * aspect;
        x0 += (bw - fw) / 2;
        x1 = x0 + fw;
    } else {
        float fh = bw / aspect;
        y0 += (bh - fh) / 2;
        y1 = y0 + fh;
    }
}

} // namespace

// A Toggle is looked at only when there is no Button, and the disabled tint wins over the pressed
// one. With `pressed` null no control matches, so an interactable one stays white.
Color ControlTint(const GameObject& object, const Component* pressed) {
    constexpr Color kPressed{0.784f, 0.784f, 0.784f, 1};
    constexpr Color kDisabled{0.784f, 0.784f, 0.784f, 0.5f};
    const Component* control = object.GetComponent<Button>();
    bool interactable = true;
    if (control)
        interactable = static_cast<const Button*>(control)->interactable;
    else if ((control = object.GetComponent<Toggle>()))
        interactable = static_cast<const Toggle*>(control)->interactable;
    if (!control)
        return Color::White();
    if (!interactable)
        return kDisabled;
    return control == pressed ? kPressed : Color::White();
}

CanvasPainter::CanvasPainter(FontSet* f) : fonts(f ? f : FontSet::Default()) {}

void CanvasPainter::Paint(const WorldView& view, int width, int height,
                          render::ScreenQuadList& quads, const Component* pressed) {
    ++paints;
    // Raw pointers, gathered afresh for each paint. The filter here lets VideoFor use a player's
    // frame without checking it.
    players.clear();
    for (const VideoPlayer* p : view.Live<VideoPlayer>())
        if (p->targetImage && p->Frame())
            players.push_back(p);
    walker.Walk(view, width, height, [&](const GameObject& o, const UiBox& box) {
        for (auto& c : o.Components()) {
            if (!c->IsActiveAndEnabled())
                continue;
            if (auto* image = dynamic_cast<const Image*>(c.get()))
                PaintImage(*image, box, height, pressed, quads);
            else if (auto* text = dynamic_cast<const Text*>(c.get()))
                PaintText(*text, box, height, quads);
        }
    });
    Sweep();
}

const render::PixelImage* CanvasPainter::VideoFor(const Image& image) {
    // When two players target the same image, the first one gathered wins.
    for (const VideoPlayer* p : players) {
        if (p->targetImage.Get() != &image)
            continue;
        const VideoFrame* f = p->Frame();
        VideoEntry& e = videos[KeyOf(*p)];
        e.pixels = {f->width, f->height, f->rgba, KeyOf(*p), f->serial, f->pageElement};
        e.seen = paints;
        return &e.pixels;
    }
    return nullptr;
}

void CanvasPainter::PaintImage(const Image& image, const UiBox& box, int height,
                               const Component* pressed, render::ScreenQuadList& quads) {
    render::ScreenQuad q;
    q.color = Multiply(image.color, ControlTint(image.Object(), pressed));
    // Leaving before VideoFor means an invisible image does not stamp its video entry, so Sweep
    // drops it.
    if (q.color.a <= 0 || box.Width() <= 0 || box.Height() <= 0)
        return;
    auto r = ToScreen(box, height);
    q.x0 = r[0], q.y0 = r[1], q.x1 = r[2], q.y1 = r[3];
    // A video frame takes the place of the sprite; with neither, the quad carries only its rect
    // and colour.
    if (const render::PixelImage* video = VideoFor(image)) {
        q.pixels = video;
        if (image.preserveAspect)
            FitAspect(q.x0, q.y0, q.x1, q.y1, video->width, video->height);
    } else if (image.sprite) {
        q.sprite = image.sprite.get();
        if (image.preserveAspect)
            FitAspect(q.x0, q.y0, q.x1, q.y1, image.sprite->width, image.sprite->height);
    }
    quads.push_back(q);
}

void CanvasPainter::PaintText(const Text& text, const UiBox& box, int height,
                              render::ScreenQuadList& quads) {
    if (!fonts || text.text.empty() || text.color.a <= 0)
        return;
    int px = static_cast<int>(std::lround(text.fontSize * box.scaleY));
    int w = static_cast<int>(std::floor(box.Width()));
    int h = static_cast<int>(std::floor(box.Height()));
    TextEntry& e = texts[KeyOf(text)];
    // Stamped even if the text turns out to have no pixels, so the empty result is kept and not
    // rastered again each paint.
    e.seen = paints;
    // Sizes are compared as whole pixels: a box going from 100.2 to 100.8 wide keeps its picture.
    // Colour is not compared, because the quad applies it.
    if (e.pixels.key == 0 || e.text != text.text || e.pixelSize != px || e.boxWidth != w ||
        e.boxHeight != h || e.alignment != text.alignment) {
        e.text = text.text;
        e.pixelSize = px;
        e.boxWidth = w;
        e.boxHeight = h;
        e.alignment = text.alignment;
        RasterText(*fonts, e.text, px, box.Width(), box.Height(), e.alignment, e.image);
        // The key stays the same while the version goes up, which marks the pixels as changed.
        e.pixels = {e.image.width, e.image.height, e.image.rgba.data(), KeyOf(text),
                    e.pixels.version + 1};
    }
    if (e.image.width == 0)
        return;
    auto r = ToScreen(box, height);
    render::ScreenQuad q;
    // The corner is floored and the size is the picture's own, so each text pixel covers exactly
    // one screen pixel.
    q.x0 = std::floor(r[0]) + static_cast<float>(e.image.left);
    q.y0 = std::floor(r[1]) + static_cast<float>(e.image.top);
    q.x1 = q.x0 + static_cast<float>(e.image.width);
    q.y1 = q.y0 + static_cast<float>(e.image.height);
    q.color = text.color;
    q.pixels = &e.pixels;
    quads.push_back(q);
}

// Null for a text not painted yet or already swept.
const TextImage* CanvasPainter::TextImageOf(const Text& text) const {
    auto it = texts.find(KeyOf(text));
    return it == texts.end() ? nullptr : &it->second.image;
}

void CanvasPainter::Sweep() {
    // Entries of texts and videos no longer drawn go; this frees only when something left.
    std::erase_if(texts, [&](auto& kv) { return kv.second.seen != paints; });
    std::erase_if(videos, [&](auto& kv) { return kv.second.seen != paints; });
}

} // namespace folio::ui
