// The tracker's tunable behaviour, with defaults that suit a handheld phone camera.
#pragma once

#include <filesystem>

namespace folio::tracking {

struct TrackerSettings {
    // Consecutive good frames before a target is reported found.
    int foundFrames = 2;
    // Consecutive failed frames before a tracked target is reported lost.
    int lostFrames = 3;
    // Most targets tracked at once; detection pauses while this many are held.
    int maxTracked = 4;
    // Most time per frame spent looking for untracked targets; 0 or less means no limit.
    double detectBudgetMs = 8;
    // While some target is tracked, look for others only every this many frames.
    int detectEvery = 2;
    // Pose and corner smoothing: 0 off, 1 strongest. Fast motion is followed regardless.
    double smoothing = 0.5;
    // Consecutive covered (uncovered) frames before a button is pressed (released).
    int buttonFrames = 3;
    // Camera focal length in pixels; 0 derives it from the frame width (60 degree view).
    double focalLength = 0;
    // Where target features are kept between runs; empty disables the cache.
    std::filesystem::path cacheDir;
};

} // namespace folio::tracking
