// Runs a tracker over rendered footage and scores it against the footage's truth: detection
// rate, losses, false reports, corner error and still-camera jitter.
#pragma once

#include "footage/footage_renderer.h"
#include "tracking/tracker.h"

#include <string>
#include <vector>

namespace folio::tracking {

struct FrameRecord {
    FrameTruth truth;
    std::vector<TargetReport> reports;
    double ms = 0;
    bool detectionRan = false;
};

// Renders and tracks frames [0, frames) (all when negative). Frame times are the footage's.
std::vector<FrameRecord> RunFootage(FootageRenderer& renderer, Tracker& tracker, int frames = -1);

struct EvaluationOptions {
    // A target counts as visible once this share is in view and at most `maxOccluded` hidden.
    double fullyInView = 0.999;
    double maxOccluded = 0.25;
    // Frames a target may take to be found after becoming visible, or lost after leaving.
    int grace = 5;
    // Truth moving less than this (pixels) between frames counts as a still camera.
    double still = 0.01;
};

struct FootageMetrics {
    int frames = 0;
    int visibleFrames = 0;
    int trackedVisibleFrames = 0;
    double detectionRate = 0;
    int losses = 0;
    double lossesPer1000 = 0;
    int falseReports = 0;
    double medianCornerError = 0;
    double p90CornerError = 0;
    int stillFrames = 0;
    double medianJitter = 0;
    double medianFrameMs = 0;
    double meanFrameMs = 0;
};

FootageMetrics Evaluate(const std::vector<FrameRecord>& records,
                        const EvaluationOptions& options = {});

// Mean distance between reported and true corners, in pixels.
double CornerError(const TargetReport& report, const TargetTruth& truth);

std::string Describe(const FootageMetrics& m);

} // namespace folio::tracking
