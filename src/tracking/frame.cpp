/*
 * Converts between owned, tightly packed images and borrowed views; Assign copies row by row
 * because a view's stride may exceed width times channels, while the owned buffer has no padding.
 */
#include "tracking/frame.h"

#include <cstring>

namespace folio::tracking {

FrameView Frame::View() const {
    if (pixels.empty()) {
        return {};
    }
    return {pixels.data(), width, height, channels, static_cast<std::size_t>(width) * channels};
}

void Frame::Assign(const FrameView& view) {
    width = view.width;
    height = view.height;
    channels = view.channels;
    const std::size_t row = static_cast<std::size_t>(width) * channels;
    pixels.resize(row * height);
    for (int y = 0; y < height; ++y) {
        std::memcpy(pixels.data() + row * y, view.data + view.stride * y, row);
    }
}

} // namespace folio::tracking
