// Small builders for synthetic footage and for reading a tracker run against its truth.
#pragma once

#include "footage/footage_evaluation.h"
#include "footage/footage_path.h"
#include "tracking/tracker.h"

#include <functional>
#include <string>
#include <vector>

namespace folio::tracking::testing {

// 640x480 at 30 fps over a procedural desk, light noise, no supersampling surprises.
FootagePath BasePath(unsigned seed);
FootageTarget Cover(const std::string& name, int seed, double x = 0, double y = 0,
                    double width = 0.15);
FootageKey CameraKey(double time, Vec3 camera, Vec3 lookAt);
// Camera `height` above (x, y), looking straight down.
FootageKey Above(double time, double x, double y, double height = 0.3);

// Target entries of generated covers that are not in the footage.
std::vector<TargetEntry> ForeignCovers(int first, int count);

struct TrackedRun {
    std::vector<FrameRecord> records;
    FootageMetrics metrics;
};

// The footage's own targets come first in the tracker's list, unless `extraFirst`.
TrackedRun TrackFootage(const FootagePath& path, const TrackerSettings& settings = {},
                        const std::vector<TargetEntry>& extraTargets = {}, bool extraFirst = false);

// First frame index at or after `from` where `test` holds, or -1.
int FirstFrame(const std::vector<FrameRecord>& records, int from,
               const std::function<bool(const FrameRecord&)>& test);

const TargetReport& ReportOf(const FrameRecord& r, const std::string& name);
const TargetTruth& TruthOf(const FrameRecord& r, const std::string& name);

} // namespace folio::tracking::testing
