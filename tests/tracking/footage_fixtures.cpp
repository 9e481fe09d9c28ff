/*
 * Builds synthetic footage paths and target lists, plays them through a tracker and looks up the
 * results. A test puts a path together from the small builders and hands it to TrackFootage, which
 * renders the frames, collects one record per frame and computes metrics from them. The lookups
 * then search those records by frame or by target name. Setup errors and unknown names throw, so a
 * test stops there instead of reading wrong data.
 */
#include "footage_fixtures.h"

#include "footage/procedural_image.h"
#include "tracking/cv_image.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace folio::tracking::testing {

FootagePath BasePath(unsigned seed) {
    FootagePath p;
    p.seed = seed;
    p.deskSeed = static_cast<int>(seed);
    return p;
}

FootageTarget Cover(const std::string& name, int seed, double x, double y, double width) {
    FootageTarget t;
    t.name = name;
    t.procedural = seed;
    t.width = width;
    t.x = x;
    t.y = y;
    return t;
}

FootageKey CameraKey(double time, Vec3 camera, Vec3 lookAt) {
    FootageKey k;
    k.time = time;
    k.camera = camera;
    k.lookAt = lookAt;
    return k;
}

FootageKey Above(double time, double x, double y, double height) {
    return CameraKey(time, {x, y, height}, {x, y, 0});
}

// The number serves as both seed and name, so ranges that overlap between calls give repeated
// names and images. Choose seeds that the footage does not use, or the covers are not foreign.
std::vector<TargetEntry> ForeignCovers(int first, int count) {
    std::vector<TargetEntry> entries;
    for (int i = 0; i < count; ++i) {
        TargetEntry entry;
        entry.name = "foreign" + std::to_string(first + i);
        // Half size: a database of dozens still builds quickly under the sanitizers.
        entry.pixels = ToFrame(MakeCoverImage(static_cast<unsigned>(first + i), {240, 320}));
        entry.width = 0.15f;
        entries.push_back(std::move(entry));
    }
    return entries;
}

TrackedRun TrackFootage(const FootagePath& path, const TrackerSettings& settings,
                        const std::vector<TargetEntry>& extraTargets, bool extraFirst) {
    std::string error;
    auto renderer = FootageRenderer::Create(path, error);
    if (!renderer) {
        throw std::runtime_error(error);
    }
    std::vector<TargetEntry> targets = renderer->Targets();
    // The position in the list is the only thing extraFirst changes.
    targets.insert(extraFirst ? targets.begin() : targets.end(), extraTargets.begin(),
                   extraTargets.end());
    Tracker tracker(settings);
    if (!tracker.SetTargets(targets, error)) {
        throw std::runtime_error(error);
    }
    TrackedRun run;
    run.records = RunFootage(*renderer, tracker);
    run.metrics = Evaluate(run.records);
    return run;
}

int FirstFrame(const std::vector<FrameRecord>& records, int from,
               const std::function<bool(const FrameRecord&)>& test) {
    // A negative start is raised to 0, so passing on the -1 of an earlier search starts again from
    // the first frame. A start past the end gives -1.
    for (int i = std::max(0, from); i < static_cast<int>(records.size()); ++i) {
        if (test(records[i])) {
            return i;
        }
    }
    return -1;
}

// The reference points into the record, so the record must outlive it.
const TargetReport& ReportOf(const FrameRecord& r, const std::string& name) {
    for (const TargetReport& report : r.reports) {
        if (report.name == name) {
            return report;
        }
    }
    throw std::out_of_range("no report for " + name);
}

const TargetTruth& TruthOf(const FrameRecord& r, const std::string& name) {
    for (const TargetTruth& t : r.truth.targets) {
        if (t.name == name) {
            return t;
        }
    }
    throw std::out_of_range("no truth for " + name);
}

} // namespace folio::tracking::testing
