// Tracker speed and quality at 640x480 on one core. Each figure is a median over a sequence of
// frames (counters *_ms, *_px); Google Benchmark's own time is the mean per processed frame.
#include "footage/footage_evaluation.h"
#include "footage/footage_renderer.h"
#include "footage/photo_evaluation.h"
#include "footage/procedural_image.h"
#include "tracking/bent_page_fit.h"
#include "tracking/cv_image.h"
#include "tracking/one_euro_filter.h"
#include "tracking/page_bend.h"
#include "tracking/tracker.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace folio::tracking {
namespace {

using Clock = std::chrono::steady_clock;

// Leaves noise, shake, blur and light at the defaults of `FootageKey`; the footage builders set
// those in a loop once the list of keys is complete.
FootageKey Key(double time, Vec3 camera, Vec3 lookAt, double roll = 0) {
    FootageKey k;
    k.time = time;
    k.camera = camera;
    k.lookAt = lookAt;
    k.roll = roll;
    return k;
}

// The seed alone tells one generated cover from another, so the same seed gives the tracker the
// same picture to learn. Width, x and y share the units of the camera positions: a cover 0.15 wide
// is seen from about 0.3 away.
FootageTarget Cover(const std::string& name, int seed, double x, double y) {
    FootageTarget t;
    t.name = name;
    t.procedural = seed;
    t.width = 0.15;
    t.x = x;
    t.y = y;
    return t;
}

// Ten seconds of a handheld camera moving over one cover: pans, roll, tilt, distance changes.
FootagePath MovingOverCover() {
    FootagePath p;
    p.seed = 5;
    p.deskSeed = 5;
    p.smooth = true;
    p.targets = {Cover("cover", 1, 0, 0)};
    p.keyframes = {Key(0, {0, 0, 0.3}, {0, 0, 0}),
                   Key(2, {0.04, 0.02, 0.26}, {0, 0, 0}, 15),
                   Key(4, {-0.05, -0.03, 0.34}, {0.01, 0, 0}, -10),
                   Key(6, {0.02, -0.08, 0.28}, {0, 0, 0}),
                   Key(8, {0.0, 0.04, 0.3}, {0, 0, 0}, 5),
                   Key(10, {0, 0, 0.3}, {0, 0, 0})};
    // Each key gets the same noise and shake, so the difficulty stays even over the whole path and
    // only the pose changes.
    for (FootageKey& k : p.keyframes) {
        k.noise = 3;
        k.shake = 0.001;
    }
    return p;
}

// Renders the whole path up front, which keeps the cost of rendering out of the timed loops.
// `targets` is overwritten, not extended, so callers add their foreign covers after this call.
std::vector<Frame> RenderAll(const FootagePath& path, std::vector<TargetEntry>& targets) {
    std::string error;
    auto renderer = FootageRenderer::Create(path, error);
    targets = renderer->Targets();
    std::vector<Frame> frames(renderer->FrameCount());
    FrameTruth truth;
    for (int i = 0; i < renderer->FrameCount(); ++i) {
        // The truth of each frame lands in one reused object and is dropped; the callers here need
        // only the pictures and the target list.
        renderer->Render(i, frames[i], truth);
    }
    return frames;
}

// Targets for the tracker to know that never appear in the footage. Their seeds start at 100,
// clear of the seeds 1 to 3, 70 and 71 used by the covers and the page that are rendered.
std::vector<TargetEntry> ForeignCovers(int count, cv::Size size = {480, 640}) {
    std::vector<TargetEntry> entries;
    for (int i = 0; i < count; ++i) {
        TargetEntry entry;
        entry.name = "other" + std::to_string(i);
        // Every third entry is a page instead of a cover: i = 2, 5, 8 and so on, with seeds 102,
        // 105, 108.
        entry.pixels =
            ToFrame(i % 3 == 2 ? MakePageImage(100 + i, size) : MakeCoverImage(100 + i, size));
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Takes its own copy because `nth_element` reorders the values. For an even count it returns the
// upper of the two middle values, so {1, 2, 3, 4} gives 3; an empty list gives 0.
double Median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Frames played forward then backward, so the motion never jumps.
int PingPong(long long step, int count) {
    // The two end frames are shown once per turn, hence count - 1. With 5 frames the period is 8
    // and steps 0 to 8 give 0 1 2 3 4 3 2 1 0. The count must be at least 2, or the period is 0
    // and the modulo below has no result.
    const long long period = 2LL * (count - 1);
    const long long k = step % period;
    return static_cast<int>(k < count ? k : period - k);
}

// From an empty view (Reset), frames until the last target is reported and the time of those
// frames, starting at a different frame each round.
void FramesToFind(benchmark::State& state, Tracker& tracker, const std::vector<Frame>& frames) {
    // The wanted target has to be the last one given to `SetTargets`, as only `reports.back()` is
    // looked at; callers put the foreign covers in front for this reason.
    std::vector<double> counts;
    std::vector<double> ms;
    long long start = 0;
    for (auto _ : state) {
        tracker.Reset();
        int k = 0;
        // A target reported on the very first frame leaves k at 0 and counts as 1. A round that
        // runs through all 60 frames without a report counts as 61, which keeps it above any
        // successful round in the median.
        for (; k < 60; ++k) {
            const auto& reports =
                tracker.ProcessFrame(frames[(start + k) % frames.size()], k / 30.0);
            // Uses the tracker's own timing of the frame. The times of all rounds go into one
            // pool, so long rounds weigh more in the median than short ones.
            ms.push_back(tracker.LastStats().totalMs);
            if (reports.back().tracked) {
                break;
            }
        }
        counts.push_back(k + 1);
        // Rounds begin at frames 0, 13, 26 and so on, wrapping at the end of the sequence, so the
        // result doesn't hang on one lucky or unlucky view.
        start += 13;
    }
    state.counters["median_frames"] = Median(counts);
    state.counters["median_frame_ms"] = Median(ms);
}

void TrackSequence(benchmark::State& state, int otherTargets, bool bentPages = true) {
    cv::setNumThreads(1);
    std::vector<TargetEntry> targets;
    const std::vector<Frame> frames = RenderAll(MovingOverCover(), targets);
    const std::vector<TargetEntry> others = ForeignCovers(otherTargets);
    targets.insert(targets.end(), others.begin(), others.end());
    TrackerSettings settings;
    settings.bentPages = bentPages;
    Tracker tracker(settings);
    std::string error;
    tracker.SetTargets(targets, error);
    const int n = static_cast<int>(frames.size());
    for (int i = 0; i < 5; ++i) {
        tracker.ProcessFrame(frames[i], i / 30.0);
    }
    std::vector<double> ms;
    long long step = 5;
    int tracked = 0;
    for (auto _ : state) {
        const int i = PingPong(step, n);
        const Clock::time_point start = Clock::now();
        const auto& reports = tracker.ProcessFrame(frames[i], step / 30.0);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        tracked += reports[0].tracked ? 1 : 0;
        ++step;
    }
    // Searches run every other frame while a target is held, so frame times are bimodal and the
    // mean is the figure that counts.
    double sum = 0;
    for (double v : ms) {
        sum += v;
    }
    state.counters["mean_ms"] = sum / std::max<std::size_t>(1, ms.size());
    state.counters["median_ms"] = Median(ms);
    state.counters["tracked_pct"] = 100.0 * tracked / std::max<std::size_t>(1, ms.size());
}

void BM_FrameWithOneTargetTracked(benchmark::State& state) {
    TrackSequence(state, 0);
}
// A fixed count makes each run walk the same stretch of the sequence, so this figure can be set
// beside the one with ten targets.
BENCHMARK(BM_FrameWithOneTargetTracked)->Unit(benchmark::kMillisecond)->Iterations(600);

// The baseline of the above: no page is looked at for a bend.
void BM_FrameWithOneTargetTrackedNoBend(benchmark::State& state) {
    TrackSequence(state, 0, false);
}
BENCHMARK(BM_FrameWithOneTargetTrackedNoBend)->Unit(benchmark::kMillisecond)->Iterations(600);

// The corner smoothing of one tracked target for one frame: four jittering corners on a pan.
void BM_SmoothCorners(benchmark::State& state) {
    OneEuroFilter filter(SmoothingParams(0.5));
    // Eight values: x and y of four corners, smoothed together in one call.
    std::vector<double> corners(8);
    long long step = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < corners.size(); ++i) {
            // A steady pan of 0.3 per frame plus a repeating jitter between 0 and 0.2. For i = 2
            // and step = 1: 200 + 0.3 + 0.05 * (13 % 5) = 200.45.
            corners[i] = 100 * i + 0.3 * step + 0.05 * ((step * 7 + i * 3) % 5);
        }
        benchmark::DoNotOptimize(filter.Filter(corners, step / 30.0).data());
        ++step;
    }
}
BENCHMARK(BM_SmoothCorners);

void BM_FrameWithTenTargetsOneInView(benchmark::State& state) {
    TrackSequence(state, 9);
}
BENCHMARK(BM_FrameWithTenTargetsOneInView)->Unit(benchmark::kMillisecond)->Iterations(600);

// One frame, nothing tracked yet: the whole database of 50 is searched without a budget.
void BM_RecognizeOneOfFifty(benchmark::State& state) {
    cv::setNumThreads(1);
    std::vector<TargetEntry> targets;
    const std::vector<Frame> frames = RenderAll(MovingOverCover(), targets);
    const std::vector<TargetEntry> others = ForeignCovers(49);
    // In front of the rendered cover, so that the cover is last and `reports.back()` below is its
    // report.
    targets.insert(targets.begin(), others.begin(), others.end());
    TrackerSettings settings;
    // Each iteration shows a single frame after a reset, so one sighting has to be enough for a
    // report; otherwise `found_pct` could not count it.
    settings.foundFrames = 1;
    settings.detectBudgetMs = 0;
    Tracker tracker(settings);
    std::string error;
    tracker.SetTargets(targets, error);
    std::vector<double> ms;
    int found = 0;
    long long step = 0;
    for (auto _ : state) {
        // Without the reset the tracker would follow the cover from the previous iteration instead
        // of searching all fifty targets again.
        tracker.Reset();
        const Clock::time_point start = Clock::now();
        // Steps of 7 frames spread the samples over the camera's motion: 0, 7, 14 and so on,
        // wrapped at the end. The time can stay 0 because no iteration builds on an earlier one.
        const auto& reports = tracker.ProcessFrame(frames[(step++ * 7) % frames.size()], 0);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        found += reports.back().tracked ? 1 : 0;
    }
    state.counters["median_ms"] = Median(ms);
    state.counters["found_pct"] = 100.0 * found / std::max<std::size_t>(1, ms.size());
}
BENCHMARK(BM_RecognizeOneOfFifty)->Unit(benchmark::kMillisecond)->Iterations(100);

// With the default budget, frames from an empty view to the cover being reported, 50 targets.
void BM_FramesToFindOneOfFifty(benchmark::State& state) {
    cv::setNumThreads(1);
    std::vector<TargetEntry> targets;
    const std::vector<Frame> frames = RenderAll(MovingOverCover(), targets);
    const std::vector<TargetEntry> others = ForeignCovers(49);
    targets.insert(targets.begin(), others.begin(), others.end());
    // Default settings throughout, so the frames counted include whatever confirmation the tracker
    // asks for before it reports a target.
    Tracker tracker;
    std::string error;
    tracker.SetTargets(targets, error);
    FramesToFind(state, tracker, frames);
}
BENCHMARK(BM_FramesToFindOneOfFifty)->Unit(benchmark::kMillisecond)->Iterations(30);

// Quality over a minute of footage: three covers known, two foreign ones on the desk; the camera
// holds still, moves, blurs, dims, is partly covered by a hand, leaves and comes back.
FootagePath QualityFootage() {
    FootagePath p;
    p.seed = 9;
    p.deskSeed = 9;
    p.smooth = true;
    p.jpegQuality = 85;
    // The order matters: `FootageQuality` keeps the first three as known targets and drops the
    // rest, so the foreign ones must stay at the end.
    p.targets = {Cover("a", 1, -0.1, 0), Cover("b", 2, 0.1, 0.02), Cover("c", 3, 0.02, -0.25),
                 Cover("stranger", 70, -0.3, -0.2), Cover("page", 71, 0.32, -0.22)};
    p.targets[4].kind = "page";
    p.keyframes = {Key(0, {-0.1, 0, 0.3}, {-0.1, 0, 0}),
                   Key(6, {-0.1, 0, 0.3}, {-0.1, 0, 0}),
                   Key(10, {-0.08, 0.02, 0.26}, {-0.1, 0, 0}, 12),
                   Key(14, {0, 0, 0.42}, {0, 0, 0}),
                   Key(18, {0.1, 0.02, 0.3}, {0.1, 0.02, 0}, -8),
                   Key(24, {0.14, -0.04, 0.27}, {0.1, 0.02, 0}),
                   Key(27, {0.1, 0.02, 0.3}, {0.1, 0.02, 0}),
                   Key(32, {0.02, -0.25, 0.3}, {0.02, -0.25, 0}),
                   Key(38, {0.05, -0.3, 0.26}, {0.02, -0.25, 0}, 10),
                   Key(42, {-0.3, -0.2, 0.3}, {-0.3, -0.2, 0}),
                   Key(46, {0.32, -0.22, 0.3}, {0.32, -0.22, 0}),
                   Key(52, {-0.1, 0, 0.3}, {-0.1, 0, 0}),
                   Key(60, {-0.1, 0.01, 0.32}, {-0.1, 0, 0})};
    // The conditions depend on the key's index, so inserting a key above shifts them. As it
    // stands, keys 0 and 1 share one pose and have no shake, keys 4 and 8 (18 s and 38 s) are the
    // blurred ones, and key 5 (24 s) is the dim one.
    for (std::size_t i = 0; i < p.keyframes.size(); ++i) {
        FootageKey& k = p.keyframes[i];
        k.noise = 3;
        k.shake = i < 2 ? 0 : 0.0008;
        k.blur = (i == 4 || i == 8) ? 1.5 : 0.4;
        k.light = (i == 5) ? 0.55 : 1.0;
    }
    FootageOccluder hand;
    hand.kind = "rect";
    hand.area = {0.6, 0.3, 1.0, 1.0};
    hand.colour = {70, 100, 160};
    // Falls between the keys at 18 s and 24 s, while the camera is over cover "b", so a known
    // target is the one partly hidden.
    hand.from = 20;
    hand.to = 23;
    p.occluders = {hand};
    return p;
}

// Plays the same seeded footage with the given smoothing, so two calls differ only in that setting
// and their counters can be compared directly.
void FootageQuality(benchmark::State& state, double smoothing) {
    cv::setNumThreads(1);
    std::string error;
    auto renderer = FootageRenderer::Create(QualityFootage(), error);
    std::vector<TargetEntry> known = renderer->Targets();
    // The stranger and the page remain in the pictures but are unknown to the tracker, which makes
    // them the bait for false reports.
    known.resize(3);
    TrackerSettings settings;
    settings.smoothing = smoothing;
    FootageMetrics m;
    for (auto _ : state) {
        // A new tracker for each pass, so nothing learned or held at the end of the footage leaks
        // into the next one.
        Tracker tracker(settings);
        tracker.SetTargets(known, error);
        std::vector<FrameRecord> records = RunFootage(*renderer, tracker);
        for (FrameRecord& r : records) {
            // The renderer's truth covers all five objects; cut to three, it matches the tracker's
            // list of targets entry by entry.
            r.truth.targets.resize(3);
        }
        m = Evaluate(records);
    }
    state.counters["jitter_px"] = m.medianJitter;
    state.counters["still_frames"] = m.stillFrames;
    state.counters["corner_err_px"] = m.medianCornerError;
    state.counters["corner_err_p90_px"] = m.p90CornerError;
    state.counters["detection_pct"] = 100 * m.detectionRate;
    state.counters["losses_per_1000"] = m.lossesPer1000;
    state.counters["false_reports"] = m.falseReports;
    state.counters["frame_median_ms"] = m.medianFrameMs;
    state.counters["frame_mean_ms"] = m.meanFrameMs;
}

void BM_FootageQuality(benchmark::State& state) {
    FootageQuality(state, 0.5);
}
BENCHMARK(BM_FootageQuality)->Unit(benchmark::kSecond)->Iterations(1);

// The counterpart without smoothing: set beside the run above, it shows what the filter gains in
// jitter and what it costs in corner error.
void BM_FootageQualityUnsmoothed(benchmark::State& state) {
    FootageQuality(state, 0);
}
BENCHMARK(BM_FootageQualityUnsmoothed)->Unit(benchmark::kSecond)->Iterations(1);

// Twenty seconds over the pages of an open book: each page bends toward the spine (15 mm and
// 8 mm standing off a 20 cm page), seen from above, from the side across the bend, along it,
// near and far, with tremor, blur and JPEG.
FootagePath BentPages() {
    FootagePath p;
    p.seed = 13;
    p.deskSeed = 13;
    p.smooth = true;
    p.jpegQuality = 85;
    p.targets = {Cover("left", 21, -0.105, 0), Cover("right", 22, 0.105, 0)};
    for (FootageTarget& t : p.targets) {
        t.kind = "page";
        t.width = 0.2;
    }
    p.targets[0].bend = 0.008;
    p.targets[1].bend = 0.015;
    p.keyframes = {Key(0, {0.105, 0, 0.36}, {0.105, 0, 0}),
                   Key(3, {0.105, 0, 0.36}, {0.105, 0, 0}),
                   Key(6, {0.3, -0.05, 0.3}, {0.105, 0, 0}, 8),
                   Key(9, {0.11, -0.25, 0.28}, {0.105, 0, 0}),
                   Key(11, {0.08, 0.02, 0.25}, {0.105, 0.02, 0}, -10),
                   Key(13, {-0.105, 0, 0.36}, {-0.105, 0, 0}),
                   Key(16, {-0.3, 0.05, 0.3}, {-0.105, 0, 0}, -6),
                   Key(18, {-0.1, -0.2, 0.34}, {-0.105, 0, 0}),
                   Key(20, {-0.105, 0, 0.45}, {-0.105, 0, 0})};
    for (std::size_t i = 0; i < p.keyframes.size(); ++i) {
        FootageKey& k = p.keyframes[i];
        k.noise = 3;
        k.shake = i < 2 ? 0 : 0.0008;
        k.blur = i == 4 ? 1.2 : 0.4;
    }
    return p;
}

void BentPageQuality(benchmark::State& state, bool bentModel) {
    cv::setNumThreads(1);
    std::string error;
    auto renderer = FootageRenderer::Create(BentPages(), error);
    TrackerSettings settings;
    settings.bentPages = bentModel;
    FootageMetrics m;
    double within2 = 0;
    for (auto _ : state) {
        Tracker tracker(settings);
        tracker.SetTargets(renderer->Targets(), error);
        const std::vector<FrameRecord> records = RunFootage(*renderer, tracker);
        m = Evaluate(records);
        int near = 0;
        int tracked = 0;
        for (const FrameRecord& r : records) {
            for (const TargetTruth& t : r.truth.targets) {
                for (const TargetReport& report : r.reports) {
                    if (report.name != t.name || !report.tracked || t.inView < 0.999) {
                        continue;
                    }
                    ++tracked;
                    double worst = 0;
                    for (int c = 0; c < 4; ++c) {
                        worst = std::max(worst, static_cast<double>(std::hypot(
                                                    report.corners[c].x - t.corners[c].x,
                                                    report.corners[c].y - t.corners[c].y)));
                    }
                    near += worst <= 2 ? 1 : 0;
                }
            }
        }
        within2 = tracked > 0 ? 100.0 * near / tracked : 0;
    }
    state.counters["detection_pct"] = 100 * m.detectionRate;
    state.counters["corners_within_2px_pct"] = within2;
    state.counters["corner_err_px"] = m.medianCornerError;
    state.counters["corner_err_p90_px"] = m.p90CornerError;
    state.counters["losses_per_1000"] = m.lossesPer1000;
    state.counters["false_reports"] = m.falseReports;
    state.counters["jitter_px"] = m.medianJitter;
    state.counters["frame_median_ms"] = m.medianFrameMs;
}

void BM_BentPages(benchmark::State& state) {
    BentPageQuality(state, true);
}
BENCHMARK(BM_BentPages)->Unit(benchmark::kSecond)->Iterations(1);

// The same footage with every page taken for flat.
void BM_BentPagesFlatModel(benchmark::State& state) {
    BentPageQuality(state, false);
}
BENCHMARK(BM_BentPagesFlatModel)->Unit(benchmark::kSecond)->Iterations(1);

// The bent-page fit of one frame's aligned points (96, one in eight matched elsewhere) on a page
// bent 15 mm, beside the RANSAC homography every tracked frame fits, on the same points of a
// flat page (on the bent one, few points are within its threshold and it runs all its rounds).
struct AlignedPoints {
    PageShape shape{{480, 640}, 0.2, {554.3, 0, 319.5, 0, 554.3, 239.5, 0, 0, 1}};
    std::vector<cv::Point2f> model;
    std::vector<cv::Point2f> frame;
    cv::Matx33d homography;
};

AlignedPoints MakeAlignedPoints(double sagitta) {
    AlignedPoints a;
    BentPage page;
    page.curvature = CurvatureOfSagitta(sagitta, 0.2);
    page.rvec = {0.5, -0.3, 0.1};
    page.tvec = {0.02, -0.01, 0.33};
    cv::RNG rng(7);
    for (int i = 0; i < 96; ++i) {
        a.model.emplace_back(rng.uniform(0.f, 480.f), rng.uniform(0.f, 640.f));
    }
    ProjectBentPage(a.shape, page, a.model, a.frame);
    for (std::size_t i = 0; i < a.frame.size(); ++i) {
        a.frame[i] += i % 8 == 0 ? cv::Point2f(rng.uniform(-60.f, 60.f), rng.uniform(-60.f, 60.f))
                                 : cv::Point2f(rng.gaussian(0.2), rng.gaussian(0.2));
    }
    a.homography = cv::Matx33d(cv::findHomography(a.model, a.frame, cv::RANSAC, 1.5));
    return a;
}

void BM_FitBentPage(benchmark::State& state) {
    const AlignedPoints a = MakeAlignedPoints(0.015);
    for (auto _ : state) {
        BentPage fit;
        benchmark::DoNotOptimize(FitBentPage(a.shape, a.model, a.frame, a.homography, 0, 1.5, fit));
    }
}
BENCHMARK(BM_FitBentPage)->Unit(benchmark::kMicrosecond);

void BM_FitBentPageBaselineHomography(benchmark::State& state) {
    const AlignedPoints a = MakeAlignedPoints(0);
    for (auto _ : state) {
        std::vector<std::uint8_t> inliers;
        benchmark::DoNotOptimize(
            cv::findHomography(a.model, a.frame, cv::RANSAC, 1.5, inliers, 500, 0.995));
    }
}
BENCHMARK(BM_FitBentPageBaselineHomography)->Unit(benchmark::kMicrosecond);

// A cover the camera pans to and stops over, four times: found while the pan slows down, a
// tilted stop, a short jerk and a slow creep. Each hold lasts long enough to see the rest.
struct Hold {
    double from; // the camera stops
    double to;   // it starts again
};

const Hold kHolds[] = {{1.5, 3.5}, {4.0, 5.5}, {5.8, 7.5}, {8.5, 10}};

FootagePath StopsAndStarts() {
    FootagePath p;
    p.seed = 11;
    p.deskSeed = 11;
    p.smooth = true;
    p.jpegQuality = 85;
    p.targets = {Cover("cover", 1, 0, 0)};
    p.keyframes = {Key(0, {-0.4, 0, 0.3}, {-0.4, 0, 0}),    Key(1.0, {-0.4, 0, 0.3}, {-0.4, 0, 0}),
                   Key(1.5, {0, 0, 0.3}, {0, 0, 0}),        Key(3.5, {0, 0, 0.3}, {0, 0, 0}),
                   Key(4.0, {0.04, 0.02, 0.27}, {0, 0, 0}), Key(5.5, {0.04, 0.02, 0.27}, {0, 0, 0}),
                   Key(5.8, {0, -0.02, 0.3}, {0, 0, 0}),    Key(7.5, {0, -0.02, 0.3}, {0, 0, 0}),
                   Key(8.5, {0.01, -0.02, 0.3}, {0, 0, 0}), Key(10, {0.01, -0.02, 0.3}, {0, 0, 0})};
    for (FootageKey& k : p.keyframes) {
        k.noise = 3;
        k.blur = 0.4;
    }
    return p;
}

struct StopScore {
    double settleMs = 0; // from the stop until the corners stay within 1 px of their rest
    double overshootPx = 0;
    double jitterPx = 0; // corners' spread about their rest over the hold's last second
};

Point2 Centre(const std::array<Point2, 4>& c) {
    return {(c[0].x + c[1].x + c[2].x + c[3].x) / 4, (c[0].y + c[1].y + c[2].y + c[3].y) / 4};
}

// The rest is where the drawn corners sit, on average, over the last second of the hold.
StopScore ScoreStop(const std::vector<FrameRecord>& records, const Hold& hold) {
    std::array<Point2, 4> rest{};
    std::vector<const FrameRecord*> tail;
    for (const FrameRecord& r : records) {
        if (r.truth.time >= hold.to - 1 && r.truth.time < hold.to && r.reports[0].tracked) {
            tail.push_back(&r);
        }
    }
    StopScore score;
    if (tail.empty()) {
        score.settleMs = score.overshootPx = score.jitterPx = 1e9;
        return score;
    }
    for (const FrameRecord* r : tail) {
        for (int c = 0; c < 4; ++c) {
            rest[c].x += r->reports[0].corners[c].x / tail.size();
            rest[c].y += r->reports[0].corners[c].y / tail.size();
        }
    }
    double square = 0;
    for (const FrameRecord* r : tail) {
        for (int c = 0; c < 4; ++c) {
            const Point2 p = r->reports[0].corners[c];
            square +=
                ((p.x - rest[c].x) * (p.x - rest[c].x) + (p.y - rest[c].y) * (p.y - rest[c].y));
        }
    }
    score.jitterPx = std::sqrt(square / (4.0 * tail.size()));
    // The approach: from the truth a few frames before the stop toward the truth at rest.
    Point2 before{}, at{};
    double lastOff = hold.from;
    for (const FrameRecord& r : records) {
        const double t = r.truth.time;
        if (std::abs(t - (hold.from - 0.1)) < 0.5 / 30) {
            before = Centre(r.truth.targets[0].corners);
        }
        if (std::abs(t - hold.from) < 0.5 / 30) {
            at = Centre(r.truth.targets[0].corners);
        }
        if (t < hold.from - 0.5 / 30 || t >= hold.to) {
            continue;
        }
        double worst = 1e9;
        if (r.reports[0].tracked) {
            worst = 0;
            for (int c = 0; c < 4; ++c) {
                worst = std::max<double>(worst, std::hypot(r.reports[0].corners[c].x - rest[c].x,
                                                           r.reports[0].corners[c].y - rest[c].y));
            }
        }
        if (worst > 1) {
            lastOff = t + 1.0 / 30;
        }
    }
    score.settleMs = 1000 * std::max(0.0, lastOff - hold.from);
    const double dx = at.x - before.x, dy = at.y - before.y;
    const double length = std::max(1e-9, std::hypot(dx, dy));
    const Point2 restCentre = Centre(rest);
    for (const FrameRecord& r : records) {
        if (r.truth.time >= hold.from && r.truth.time < hold.to && r.reports[0].tracked) {
            const Point2 p = Centre(r.reports[0].corners);
            const double past = ((p.x - restCentre.x) * dx + (p.y - restCentre.y) * dy) / length;
            score.overshootPx = std::max(score.overshootPx, past);
        }
    }
    return score;
}

// Settle time, overshoot past the rest and the still jitter at each stop; unsmoothed corners are
// the baseline of the same run.
void StopAndGo(benchmark::State& state, double smoothing) {
    cv::setNumThreads(1);
    std::string error;
    auto renderer = FootageRenderer::Create(StopsAndStarts(), error);
    TrackerSettings settings;
    settings.smoothing = smoothing;
    std::vector<StopScore> scores;
    for (auto _ : state) {
        Tracker tracker(settings);
        tracker.SetTargets(renderer->Targets(), error);
        const std::vector<FrameRecord> records = RunFootage(*renderer, tracker);
        scores.clear();
        for (const Hold& hold : kHolds) {
            scores.push_back(ScoreStop(records, hold));
        }
    }
    StopScore worst;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        state.counters["settle" + n + "_ms"] = scores[i].settleMs;
        worst.settleMs = std::max(worst.settleMs, scores[i].settleMs);
        worst.overshootPx = std::max(worst.overshootPx, scores[i].overshootPx);
        worst.jitterPx = std::max(worst.jitterPx, scores[i].jitterPx);
    }
    state.counters["settle_worst_ms"] = worst.settleMs;
    state.counters["overshoot_worst_px"] = worst.overshootPx;
    state.counters["jitter_worst_px"] = worst.jitterPx;
}

void BM_StopAndGo(benchmark::State& state) {
    StopAndGo(state, 0.5);
}
BENCHMARK(BM_StopAndGo)->Unit(benchmark::kSecond)->Iterations(1);

void BM_StopAndGoUnsmoothed(benchmark::State& state) {
    StopAndGo(state, 0);
}
BENCHMARK(BM_StopAndGoUnsmoothed)->Unit(benchmark::kSecond)->Iterations(1);

// A cover among N targets (the others smaller generated covers and pages) with the default
// budget, from an empty view: frames until it is reported and the time of those frames.
void BM_RecognizeOneOf(benchmark::State& state) {
    cv::setNumThreads(1);
    std::vector<TargetEntry> targets;
    const std::vector<Frame> frames = RenderAll(MovingOverCover(), targets);
    // One less than the argument, because the rendered cover makes up the total: `Arg(10)` means 9
    // others plus the cover.
    const std::vector<TargetEntry> others =
        ForeignCovers(static_cast<int>(state.range(0)) - 1, {240, 320});
    targets.insert(targets.begin(), others.begin(), others.end());
    TrackerSettings settings;
    settings.foundFrames = 1;
    Tracker tracker(settings);
    std::string error;
    tracker.SetTargets(targets, error);
    FramesToFind(state, tracker, frames);
}
BENCHMARK(BM_RecognizeOneOf)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// SetTargets of 1,000 targets whose features are in the cache already.
void BM_LoadCachedModels(benchmark::State& state) {
    cv::setNumThreads(1);
    const std::vector<TargetEntry> targets =
        ForeignCovers(static_cast<int>(state.range(0)), {240, 320});
    TrackerSettings settings;
    settings.cacheDir = std::filesystem::temp_directory_path() / "folio_bench_model_cache";
    std::error_code ec;
    // Starts from an empty cache, so files left by an earlier run can't stand in for the ones
    // written here. The `error_code` form doesn't throw if the removal fails.
    std::filesystem::remove_all(settings.cacheDir, ec);
    std::string error;
    // A throwaway tracker computes the features and fills the cache before timing begins. The
    // timed loop then builds a new tracker each time, so the models have to come from the cache
    // folder and not from memory.
    Tracker(settings).SetTargets(targets, error);
    for (auto _ : state) {
        Tracker tracker(settings);
        tracker.SetTargets(targets, error);
        benchmark::DoNotOptimize(tracker.Reports().size());
    }
    std::filesystem::remove_all(settings.cacheDir, ec);
}
BENCHMARK(BM_LoadCachedModels)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The Graffiti pair (OpenCV's sample data): graf1 as the target, seen in graf3 at a steep slant,
// against the published homography. Median corner error when first found and after tracking the
// still view for a while.
void BM_GraffitiCornerError(benchmark::State& state) {
    cv::setNumThreads(1);
    const std::filesystem::path data = "/usr/share/doc/opencv-doc/examples/data";
    cv::Mat frame;
    std::string error;
    cv::FileStorage truth((data / "H1to3p.xml").string(), cv::FileStorage::READ);
    // Reading the frame doubles as the test for whether the sample data is installed; without it
    // the benchmark is skipped, not failed.
    if (!ReadImage(data / "graf3.png", frame, error) || !truth.isOpened()) {
        state.SkipWithError("no Graffiti data (opencv-doc)");
        return;
    }
    cv::Mat h13;
    truth["H13"] >> h13;
    cv::Mat source;
    ReadImage(data / "graf1.png", source, error);
    // Pixel edges: the image's outline lies half a pixel outside the outermost pixel centres.
    const float w = static_cast<float>(source.cols) - 0.5f;
    // For an image 640 pixels high the centres run from 0 to 639 and the lower edge lies at 639.5.
    const float hgt = static_cast<float>(source.rows) - 0.5f;
    std::vector<cv::Point2f> outline{{-0.5f, -0.5f}, {w, -0.5f}, {w, hgt}, {-0.5f, hgt}};
    // Works in place: from here on the outline holds the true corners in the slanted view, no
    // longer those of the target image.
    cv::perspectiveTransform(outline, outline, h13);
    TargetEntry entry;
    entry.name = "graf1";
    entry.image = data / "graf1.png";
    TrackerSettings settings;
    // The first figure is taken after one frame, so one sighting must be enough, and smoothing is
    // off so that the filter has no part in either error.
    settings.foundFrames = 1;
    settings.smoothing = 0;
    // The outline counts from the centre of the first pixel, the reported corners from its outer
    // edge, so half a pixel is added before comparing. Of the four distances, `Median` returns the
    // third smallest.
    const auto medianError = [&](const TargetReport& r) {
        std::vector<double> e;
        for (int c = 0; c < 4; ++c) {
            e.push_back(std::hypot(r.corners[c].x - (outline[c].x + 0.5f),
                                   r.corners[c].y - (outline[c].y + 0.5f)));
        }
        return Median(e);
    };
    // -1 stands for "not tracked", which can't be mistaken for an error of 0 pixels.
    double found = -1;
    double tracked = -1;
    for (auto _ : state) {
        Tracker tracker(settings);
        tracker.SetTargets({entry}, error);
        const Frame view = ToFrame(frame);
        found = tracker.ProcessFrame(view, 0)[0].tracked ? medianError(tracker.Reports()[0]) : -1;
        // Nine more frames of the same still picture, with time moving on, let tracking settle
        // before the second error is taken.
        for (int i = 1; i < 10; ++i) {
            tracker.ProcessFrame(view, i / 30.0);
        }
        tracked = tracker.Reports()[0].tracked ? medianError(tracker.Reports()[0]) : -1;
    }
    state.counters["found_err_px"] = found;
    state.counters["tracked_err_px"] = tracked;
}
BENCHMARK(BM_GraffitiCornerError)->Unit(benchmark::kMillisecond)->Iterations(1);

// Real photographs (OpenCV's sample data) as pages at random poses, beside plain ORB and AKAZE
// pipelines on the same frames; prints the table. FOLIO_PHOTO_FRAMES sets the number of frames.
void BM_PhotoRecognition(benchmark::State& state) {
    cv::setNumThreads(1);
    const char* env = std::getenv("FOLIO_PHOTO_FRAMES");
    const int count = env != nullptr ? std::max(8, std::atoi(env)) : 400;
    PhotoSet set;
    std::string error;
    if (!MakePhotoSet("/usr/share/doc/opencv-doc/examples/data", count, 17, set, error,
                      "/usr/share/backgrounds/gnome")) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (const char* dump = std::getenv("FOLIO_PHOTO_DUMP")) {
        for (std::size_t i = 0; i < set.frames.size() && i < 16; ++i) {
            cv::imwrite(std::string(dump) + "/photo_" + std::to_string(i) + ".png",
                        set.frames[i].image);
        }
    }
    if (std::getenv("FOLIO_PHOTO_DEBUG") != nullptr) {
        const PhotoDetector folio = TrackerPhotoDetector(set);
        for (std::size_t i = 0; i < set.frames.size(); ++i) {
            const PhotoFrame& f = set.frames[i];
            const PhotoAnswer a = folio(f.image);
            std::printf("%zu target %d tilt %.0f share %.2f clutter %d hand %d -> %d\n", i,
                        f.target, f.tilt, f.widthShare, f.clutter, f.hand, a.target);
        }
        state.SkipWithError("listed the frames only");
        return;
    }
    std::vector<PhotoScore> scores;
    for (auto _ : state) {
        scores = {ScorePhotos(set, TrackerPhotoDetector(set))};
        if (std::getenv("FOLIO_PHOTO_NO_BASELINES") == nullptr) {
            scores.push_back(ScorePhotos(set, BaselinePhotoDetector(set, "ORB")));
            scores.push_back(ScorePhotos(set, BaselinePhotoDetector(set, "AKAZE")));
        }
    }
    std::printf("%s", PhotoTable({"Folio", "ORB", "AKAZE"}, scores).c_str());
    state.counters["detected_pct"] = 100 * scores[0].Group("all").Rate();
    state.counters["tilt45_60_pct"] = 100 * scores[0].Group("tilt 45-60").Rate();
    state.counters["small_pct"] = 100 * scores[0].Group("small").Rate();
    state.counters["scale30_50_pct"] = 100 * scores[0].Group("scale 0.3-0.5").Rate();
    state.counters["steep_small_pct"] = 100 * scores[0].Group("steep small").Rate();
    state.counters["busy_pct"] = 100 * scores[0].Group("busy").Rate();
    state.counters["clutter_pct"] = 100 * scores[0].Group("clutter").Rate();
    state.counters["pattern_pct"] = 100 * scores[0].Group("pattern").Rate();
    state.counters["corner_err_px"] = scores[0].medianCornerError;
    state.counters["false_reports"] = scores[0].falseReports;
}
BENCHMARK(BM_PhotoRecognition)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
} // namespace folio::tracking

BENCHMARK_MAIN();
