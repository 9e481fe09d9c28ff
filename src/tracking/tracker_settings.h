// The tracker's tunable behaviour, with defaults that suit a handheld phone camera.
#pragma once

#include "tracking/camera_model.h"

#include <filesystem>
#include <optional>

namespace folio::tracking {

struct TrackerSettings {
    // Consecutive good frames before a target is reported found.
    int foundFrames = 2;
    // Consecutive failed frames before a tracked target is reported lost.
    int lostFrames = 3;
    // Most targets tracked at once; detection pauses while this many are held.
    int maxTracked = 4;
    // Most time per frame spent looking for untracked targets; 0 or less means no limit. Only a
    // live camera should keep it: with it the result depends on the machine's speed.
    double detectBudgetMs = 8;
    // Most targets verified per search, those the frame's features vote for first; 0 or less
    // means no limit.
    int detectBudgetTargets = 6;
    // While some target is tracked, look for others only every this many frames.
    int detectEvery = 2;
    // Pose and corner smoothing: 0 off, 1 strongest. Fast motion is followed regardless.
    double smoothing = 0.5;
    // Pages may bend across their width as in an open book: corners and pose come from a page
    // bent into a cylinder when that fits the matched points better than a flat one.
    bool bentPages = true;
    // Consecutive covered (uncovered) frames before a button is pressed (released).
    int buttonFrames = 3;
    // The camera's calibration, scaled to the frame size; without it, a pinhole camera with the
    // principal point at the frame centre and `focalLength` pixels, or when that is 0, the focal
    // that spans `fieldOfView` degrees across the frame's width.
    std::optional<CameraModel> calibration;
    double focalLength = 0;
    double fieldOfView = 60;
    // Where target features are kept between runs; empty disables the cache.
    std::filesystem::path cacheDir;
};

} // namespace folio::tracking
