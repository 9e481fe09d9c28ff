// The camera picture behind a drawn frame: each picture the tracker sees becomes the renderer's
// background, and the renderer takes the tracker's camera (a 60° horizontal view of the picture,
// as the tracker assumes without a calibration) so that models sit where the tracker saw pages.
#pragma once

#include "render/renderer.h"
#include "tracking/frame.h"

#include <cstdint>
#include <vector>

namespace folio::app {

class CameraBackground {
public:
    render::Renderer* renderer = nullptr; // none: pictures are dropped
    // A camera's picture fills the frame, cropped; a fitted one (a still picture a maker tries)
    // is shown whole, with bars where its shape differs from the frame's.
    bool fit = false;
    void Show(const tracking::Frame& frame);
    // A picture already in the renderer's order (the page's camera): copied, not converted.
    void ShowRgba(const std::uint8_t* rgba, int width, int height);
    // The last picture again, for a new renderer or a changed `fit`.
    void Reshow();

private:
    void Compose();

    std::vector<uint8_t> source; // the last picture as RGBA
    int sourceWidth = 0, sourceHeight = 0;
    std::vector<uint8_t> rgba; // what the renderer is given
    render::PixelImage picture;
};

} // namespace folio::app
