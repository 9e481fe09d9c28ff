// The image tracker: recognises target images in frames, follows them from frame to frame and
// watches their printed buttons. Plain C++ on the outside; OpenCV lives behind the pimpl.
#pragma once

#include "tracking/frame.h"
#include "tracking/target_entry.h"
#include "tracking/target_report.h"
#include "tracking/tracker_settings.h"

#include <memory>
#include <string>
#include <vector>

namespace folio::tracking {

// Where the last frame's time went.
struct TrackerStats {
    double totalMs = 0;
    double trackMs = 0;
    double detectMs = 0;
    bool detectionRan = false;
    int targetsSearched = 0;
};

// A new target list's models, built apart from the frames: Tracker::StartTargets on the frames'
// thread, Build on any thread (once), then Tracker::SetTargets(TargetBuild) on the frames' thread.
class TargetBuild {
public:
    TargetBuild();
    ~TargetBuild();
    TargetBuild(TargetBuild&&) noexcept;
    TargetBuild& operator=(TargetBuild&&) noexcept;
    // The slow part: reads and decodes the new targets' images and computes (or reads from the
    // cache) their features. Touches no tracker.
    void Build();

private:
    friend class Tracker;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class Tracker {
public:
    explicit Tracker(TrackerSettings settings = {});
    ~Tracker();
    Tracker(Tracker&&) noexcept;
    Tracker& operator=(Tracker&&) noexcept;

    // Builds the target database (from the cache where possible). A target given before with the
    // same name, image, width and buttons keeps its model and its track; the others start
    // untracked. A target whose image cannot be used stays in the list, never tracked; `error`
    // names each such target.
    bool SetTargets(std::vector<TargetEntry> targets, std::string& error);
    // The same in two halves, so that the models are built while frames go on: what StartTargets
    // notes is built by TargetBuild::Build; SetTargets then swaps in the models it built (a target
    // it did not build, as one kept then but gone since, is built here).
    TargetBuild StartTargets(std::vector<TargetEntry> targets) const;
    bool SetTargets(TargetBuild build, std::string& error);

    // One report per target, in the order given to SetTargets. `time` is the frame's time in
    // seconds; it paces the smoothing.
    const std::vector<TargetReport>& ProcessFrame(const FrameView& frame, double time);
    const std::vector<TargetReport>& ProcessFrame(const Frame& frame, double time);

    // Forgets every track, as when the camera stops: all targets read as not tracked.
    void Reset();

    const std::vector<TargetReport>& Reports() const;
    const TrackerSettings& Settings() const;
    const TrackerStats& LastStats() const;
    // The camera the poses of the last frame were computed with (all zero before any frame).
    const CameraModel& Camera() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace folio::tracking
