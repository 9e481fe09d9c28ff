/*
 * Measures how well a tracker follows rendered footage. RunFootage renders each frame with its
 * truth, passes it to the tracker and keeps truth, reports and timing in one FrameRecord. Evaluate
 * then walks the records in frame order, with a TargetRun per target carrying state from one frame
 * to the next, and condenses them into FootageMetrics, which Describe prints as one line. Records
 * must be consecutive frames and list their targets in the same order, because the runs are found
 * by index.
 */
#include "footage/footage_evaluation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace folio::tracking {
namespace {

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) {
        return 0;
    }
    const auto k = static_cast<std::size_t>(std::clamp(q, 0.0, 1.0) * (v.size() - 1) + 0.5);
    std::nth_element(v.begin(), v.begin() + k, v.end());
    return v[k];
}

double Distance(Point2 a, Point2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Corner c is compared with corner c, so both sets must use the same corner order. One corner off
// by 2 pixels and three exact ones give 0.5.
double MeanShift(const std::array<Point2, 4>& a, const std::array<Point2, 4>& b) {
    double sum = 0;
    for (int c = 0; c < 4; ++c) {
        sum += Distance(a[c], b[c]);
    }
    return sum / 4;
}

const TargetReport* FindReport(const FrameRecord& r, const std::string& name) {
    for (const TargetReport& report : r.reports) {
        if (report.name == name) {
            return &report;
        }
    }
    return nullptr;
}

// State of one target across frames: the lengths of its current visible and absent stretches, and
// whether it was tracked in the frame before.
struct TargetRun {
    int visibleRun = 0;
    int absentRun = 0;
    bool trackedBefore = false;
};

} // namespace

double CornerError(const TargetReport& report, const TargetTruth& truth) {
    return MeanShift(report.corners, truth.corners);
}

std::vector<FrameRecord> RunFootage(FootageRenderer& renderer, Tracker& tracker, int frames) {
    const int count = frames < 0 ? renderer.FrameCount() : std::min(frames, renderer.FrameCount());
    std::vector<FrameRecord> records;
    records.reserve(count);
    Frame frame;
    for (int i = 0; i < count; ++i) {
        FrameRecord r;
        renderer.Render(i, frame, r.truth);
        r.reports = tracker.ProcessFrame(frame, renderer.FrameTime(i));
        // The statistics belong to the latest ProcessFrame call, so they are read before the next
        // frame is processed.
        r.ms = tracker.LastStats().totalMs;
        r.detectionRan = tracker.LastStats().detectionRan;
        records.push_back(std::move(r));
    }
    return records;
}

FootageMetrics Evaluate(const std::vector<FrameRecord>& records, const EvaluationOptions& o) {
    FootageMetrics m;
    m.frames = static_cast<int>(records.size());
    std::vector<double> errors;
    std::vector<double> jitter;
    std::vector<double> times;
    std::vector<TargetRun> runs;
    for (std::size_t f = 0; f < records.size(); ++f) {
        const FrameRecord& r = records[f];
        times.push_back(r.ms);
        // Only ever grows, so a target missing from one frame's truth keeps its run.
        runs.resize(std::max(runs.size(), r.truth.targets.size()));
        for (std::size_t t = 0; t < r.truth.targets.size(); ++t) {
            const TargetTruth& truth = r.truth.targets[t];
            const TargetReport* report = FindReport(r, truth.name);
            const bool tracked = report != nullptr && report->tracked;
            TargetRun& run = runs[t];
            const bool visible = truth.inView >= o.fullyInView && truth.occluded <= o.maxOccluded;
            // One frame that fails the test sets a run back to 0. A target partly in view is in
            // neither run, so it counts neither as a miss nor as a false report.
            run.visibleRun = visible ? run.visibleRun + 1 : 0;
            run.absentRun = truth.inView <= 0 ? run.absentRun + 1 : 0;
            // With a grace of 5, a target visible from frame 10 on is first counted at frame 15,
            // when its run reaches 6.
            if (run.visibleRun > o.grace) {
                ++m.visibleFrames;
                m.trackedVisibleFrames += tracked ? 1 : 0;
                // Counts the drop itself: the following untracked frames have trackedBefore false
                // and add nothing.
                m.losses += (run.trackedBefore && !tracked) ? 1 : 0;
            }
            if (run.absentRun > o.grace && tracked) {
                ++m.falseReports;
            }
            // Accuracy is sampled during the grace frames too, since this tests the frame and not
            // the run.
            if (tracked && visible) {
                errors.push_back(CornerError(*report, truth));
            }
            // Jitter needs two tracked frames in a row with nearly unmoved truth; the shift
            // between the two reports is then the tracker's own and not the footage's.
            if (f > 0 && tracked && run.trackedBefore && t < records[f - 1].truth.targets.size()) {
                const TargetTruth& before = records[f - 1].truth.targets[t];
                const TargetReport* previous = FindReport(records[f - 1], truth.name);
                if (previous != nullptr && MeanShift(truth.corners, before.corners) < o.still) {
                    ++m.stillFrames;
                    jitter.push_back(MeanShift(report->corners, previous->corners));
                }
            }
            // Set last, because the loss and jitter tests above need the value of the previous
            // frame.
            run.trackedBefore = tracked;
        }
    }
    m.detectionRate =
        m.visibleFrames > 0 ? static_cast<double>(m.trackedVisibleFrames) / m.visibleFrames : 0;
    // Scaled to the counted frames: 3 losses in 600 visible frames give 5. With no visible frame
    // both rates are 0 instead of a division by zero.
    m.lossesPer1000 = m.visibleFrames > 0 ? 1000.0 * m.losses / m.visibleFrames : 0;
    m.medianCornerError = Percentile(errors, 0.5);
    m.p90CornerError = Percentile(errors, 0.9);
    m.medianJitter = Percentile(jitter, 0.5);
    m.medianFrameMs = Percentile(times, 0.5);
    m.meanFrameMs =
        times.empty() ? 0 : std::accumulate(times.begin(), times.end(), 0.0) / times.size();
    return m;
}

std::string Describe(const FootageMetrics& m) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "frames %d, visible %d, detection %.2f%%, losses %d (%.2f/1000), false %d, "
                  "corner error median %.3f p90 %.3f px, jitter median %.3f px over %d still, "
                  "frame median %.2f mean %.2f ms",
                  m.frames, m.visibleFrames, 100 * m.detectionRate, m.losses, m.lossesPer1000,
                  m.falseReports, m.medianCornerError, m.p90CornerError, m.medianJitter,
                  m.stillFrames, m.medianFrameMs, m.meanFrameMs);
    return text;
}

} // namespace folio::tracking
