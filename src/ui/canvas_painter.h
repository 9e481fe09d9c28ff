// Turns what the canvases draw into screen quads for the renderer: images (sprite, colour,
// preserved aspect, a video's current frame), text rasterised on the CPU and kept until its text,
// size or box changes, buttons and toggles tinted while pressed or not interactable.
#pragma once

#include "render/screen_quads.h"
#include "ui/canvas_walker.h"
#include "ui/text_raster.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace folio {
class Component;
class Image;
class Text;
class VideoPlayer;
} // namespace folio

namespace folio::ui {

class FontSet;

// The tint of a control's own image: white, darker while pressed, faded while not interactable.
Color ControlTint(const GameObject& object, const Component* pressed);

class CanvasPainter {
public:
    explicit CanvasPainter(FontSet* fonts = nullptr);

    // Appends the quads of every enabled canvas for a screen of width × height pixels. `pressed`
    // is the control the pointer holds down, if any. The pixels stay valid until the next Paint.
    void Paint(const WorldView& view, int width, int height, render::ScreenQuadList& quads,
               const Component* pressed = nullptr);

    // The text image last drawn for `text`, or null (tests read its ink).
    const TextImage* TextImageOf(const Text& text) const;

private:
    struct TextEntry {
        std::string text;
        int pixelSize = 0, boxWidth = 0, boxHeight = 0;
        TextAnchor alignment = TextAnchor::UpperLeft;
        TextImage image;
        render::PixelImage pixels;
        uint64_t seen = 0;
    };
    struct VideoEntry {
        render::PixelImage pixels;
        uint64_t seen = 0;
    };

    void PaintImage(const Image& image, const UiBox& box, int height, const Component* pressed,
                    render::ScreenQuadList& quads);
    void PaintText(const Text& text, const UiBox& box, int height, render::ScreenQuadList& quads);
    const render::PixelImage* VideoFor(const Image& image);
    void Sweep();

    FontSet* fonts;
    CanvasWalker walker;
    std::unordered_map<uint64_t, TextEntry> texts;
    std::unordered_map<uint64_t, VideoEntry> videos;
    std::vector<const VideoPlayer*> players; // live players with a target image and a frame
    uint64_t paints = 0;
};

} // namespace folio::ui
