// Camera and video frames as plain pixel buffers, so that code including the tracker needs no
// image library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace folio::tracking {

// A borrowed image: 8-bit gray (1 channel), BGR (3) or BGRA (4), rows `stride` bytes apart.
struct FrameView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int channels = 1;
    std::size_t stride = 0;

    bool Empty() const { return data == nullptr || width <= 0 || height <= 0; }
};

// An owned image with tightly packed rows.
struct Frame {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::uint8_t> pixels;

    bool Empty() const { return pixels.empty(); }
    FrameView View() const;
    void Assign(const FrameView& view);
};

} // namespace folio::tracking
