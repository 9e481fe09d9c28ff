// What the tracker says about one target after a frame.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace folio::tracking {

struct Point2 {
    float x = 0;
    float y = 0;
};

// The target's placement in the camera frame (+X right, +Y up, +Z forward), in units of the
// target's width. The target's own axes: +X toward the image's right edge, +Z toward its top
// edge, +Y out of the printed face; its origin is the image centre.
struct Pose {
    std::array<float, 3> position{0, 0, 0};
    // Quaternion x, y, z, w.
    std::array<float, 4> rotation{0, 0, 0, 1};
};

struct TargetReport {
    std::string name;
    bool tracked = false;
    // Frame pixels (0..width, 0..height): the image's top-left, top-right, bottom-right and
    // bottom-left corners. Valid while tracked.
    std::array<Point2, 4> corners{};
    Pose pose;
    // One per button of the target, in order; false whenever the target is not tracked.
    std::vector<bool> buttonsPressed;
};

} // namespace folio::tracking
