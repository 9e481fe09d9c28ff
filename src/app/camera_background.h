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
    void Show(const tracking::Frame& frame);

private:
    std::vector<uint8_t> rgba;
    render::PixelImage picture;
};

} // namespace folio::app
