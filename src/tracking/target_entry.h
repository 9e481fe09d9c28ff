// What the tracker is asked to find: target images with their printed buttons.
#pragma once

#include "tracking/frame.h"

#include <filesystem>
#include <string>
#include <vector>

namespace folio::tracking {

// A printed button: a rectangle on the target image, normalised 0..1, origin top-left, x right,
// y down.
struct ButtonEntry {
    std::string name;
    float x0 = 0;
    float y0 = 0;
    float x1 = 0;
    float y1 = 0;
};

struct TargetEntry {
    std::string name;
    std::filesystem::path image;
    // Used instead of `image` when not empty (generated targets, tests).
    Frame pixels;
    // Physical width of the printed image; the pose is given in these units.
    float width = 1;
    std::vector<ButtonEntry> buttons;
};

} // namespace folio::tracking
