// Renders the frames of a camera path and tells, per frame, the truth a tracker should report.
#pragma once

#include "footage/footage_path.h"
#include "tracking/frame.h"
#include "tracking/target_entry.h"
#include "tracking/target_report.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace folio::tracking {

struct TargetTruth {
    std::string name;
    // Frame pixels (0..width), top-left, top-right, bottom-right, bottom-left of the image.
    std::array<Point2, 4> corners{};
    // Share of the target's outline inside the frame; 0 when behind the camera.
    double inView = 0;
    // Share of the target hidden by occluders.
    double occluded = 0;
    std::vector<bool> buttonsCovered;
    std::vector<double> buttonCoverage;
};

struct FrameTruth {
    int index = 0;
    double time = 0;
    // One per target of the path, in order.
    std::vector<TargetTruth> targets;
};

class FootageRenderer {
public:
    static std::unique_ptr<FootageRenderer> Create(const FootagePath& path, std::string& error);
    ~FootageRenderer();

    int FrameCount() const;
    double FrameTime(int index) const;
    // BGR frame of the path's size.
    void Render(int index, Frame& frame, FrameTruth& truth);
    // The path's targets as a tracker is given them (pixels, width, buttons).
    std::vector<TargetEntry> Targets() const;

private:
    struct Impl;
    explicit FootageRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace folio::tracking
