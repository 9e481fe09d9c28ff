// The tracker's frame loop: follow what is tracked, look for the rest within the time budget,
// apply found/lost hysteresis, then smooth corners into poses and watch the printed buttons.
#include "tracking/tracker.h"

#include "tracking/bent_page_fit.h"
#include "tracking/button_watch.h"
#include "tracking/cv_image.h"
#include "tracking/one_euro_filter.h"
#include "tracking/page_bend.h"
#include "tracking/pose_solver.h"
#include "tracking/quad_check.h"
#include "tracking/target_detector.h"
#include "tracking/target_model.h"
#include "tracking/target_track.h"

#include <algorithm>
#include <chrono>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

namespace folio::tracking {
namespace {

using Clock = std::chrono::steady_clock;

// A page is taken for bent once the bend puts its middle this share of its width off the flat
// and a cylinder fits its points this much better than a plane; it stays bent while tracked.
constexpr double kLeastSagitta = 0.005;
constexpr double kBentCostShare = 0.7;
constexpr long long kBendCheckEvery = 8;
// A bent page holds with this share of its points on it, as a flat one does.
constexpr double kMinBentShare = 0.3;
// Pixels: how far a point may be from the fitted page.
constexpr double kBendThreshold = 1.5;

double MsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Idle targets are searched for, candidates are followed but not yet reported as tracked, and
// tracked ones are reported. Settle makes the moves between phases once per frame, after Follow
// and Search have had their say.
enum class Phase { Idle, Candidate, Tracked };

struct TargetState {
    Phase phase = Phase::Idle;
    int goodRun = 0;
    int missRun = 0;
    cv::Matx33d homography = cv::Matx33d::eye();
    cv::Matx33d before = cv::Matx33d::eye();
    // `before` is the previous frame's homography, so the two give the motion per frame.
    bool hasMotion = false;
    bool okThisFrame = false;
    bool okLastFrame = false;
    // Moved on by the last known motion in a frame where the track failed.
    bool extrapolated = false;
    double gain = 1;
    // Where the page's bend moves its corners from the homography's (zero while flat), and the
    // distance between its side edges.
    bool bent = false;
    BendField bend;
    std::array<cv::Point2f, 4> bendOffset{};
    double chordWidth = 0;
    OneEuroFilter filter;
    // The corners as the filter takes them, kept so that a frame allocates nothing.
    std::vector<double> rawCorners;
    ButtonWatch buttons;
};

} // namespace

struct Tracker::Impl {
    TrackerSettings settings;
    std::vector<TargetModel> models;
    std::vector<TargetState> states;
    std::vector<TargetReport> reports;
    TargetDetector detector;
    FrameImages previous;
    long long frameIndex = 0;
    long long lastSearch = -1000000;
    TrackerStats stats;
    CameraModel camera;

    explicit Impl(TrackerSettings s) : settings(std::move(s)) {}

    // Sets every target back to idle but keeps the models and the camera. Dropping the previous
    // frame keeps the optical flow from linking images across the reset.
    void ResetStates() {
        states.assign(models.size(), TargetState{});
        reports.resize(models.size());
        for (std::size_t i = 0; i < models.size(); ++i) {
            states[i].filter = OneEuroFilter(SmoothingParams(settings.smoothing));
            states[i].buttons.Reset(models[i].buttons.size());
            reports[i] = TargetReport{};
            reports[i].name = models[i].name;
            reports[i].buttonsPressed.assign(models[i].buttons.size(), false);
        }
        previous = FrameImages{};
    }

    void Follow(const FrameImages& now) {
        for (std::size_t i = 0; i < models.size(); ++i) {
            TargetState& s = states[i];
            s.okLastFrame = s.okThisFrame;
            s.okThisFrame = false;
            s.extrapolated = false;
            if (s.phase == Phase::Idle) {
                continue;
            }
            const cv::Matx33d guess =
                s.hasMotion ? s.homography * s.before.inv() * s.homography : s.homography;
            const Refinement r = FollowTarget(models[i], previous, now, s.homography, guess,
                                              s.bent ? &s.bend : nullptr);
            cv::Matx33d bent;
            const bool bentHolds = FitBend(i, r, false, bent);
            if (r.ok || bentHolds) {
                s.before = s.homography;
                s.hasMotion = s.okLastFrame;
                s.homography = bentHolds ? bent : r.homography;
                s.gain = r.gain;
                s.okThisFrame = true;
            } else if (s.phase == Phase::Tracked && s.hasMotion) {
                // Keep moving as before for the frames until it is found again or lost.
                const cv::Matx33d motion = s.homography * s.before.inv();
                s.before = s.homography;
                s.homography = motion * s.homography;
                s.extrapolated = true;
            }
        }
    }

    // Fits the page as bent when it is (or was found so in this track); then `h` is the
    // homography nearest to the bent page over its whole area, so that the next frame's
    // prediction puts every point where the bend has it, and the corners go by the bend.
    bool FitBend(std::size_t i, const Refinement& r, bool found, cv::Matx33d& h) {
        TargetState& s = states[i];
        const TargetModel& m = models[i];
        if (!settings.bentPages || r.modelPoints.empty() || (!r.ok && !s.bent)) {
            return false;
        }
        // A page not yet seen bent is looked at again only now and then: a tracked frame keeps
        // its budget, and a page bends slowly if at all.
        if (!s.bent && !found && (frameIndex + static_cast<long long>(i)) % kBendCheckEvery != 0) {
            return false;
        }
        const PageShape shape{m.size, m.width, CameraMatrix(camera)};
        BentPage page;
        if (!FitBentPage(shape, r.modelPoints, r.framePoints, r.homography,
                         s.bent ? s.bend.page.curvature : 0, kBendThreshold, page) ||
            page.inliers < kMinBentShare * r.attempted) {
            return false;
        }
        if (!s.bent) {
            const double sagitta = SagittaOfCurvature(page.curvature, m.width);
            const double flat =
                HomographyCost(r.modelPoints, r.framePoints, r.homography, kBendThreshold);
            if (std::abs(sagitta) < kLeastSagitta * m.width || page.cost > kBentCostShare * flat) {
                return false;
            }
        }
        h = NearestHomography(shape, page);
        std::array<cv::Point2f, 4> flat;
        if (!ProjectPoints(h, m.Corners(), flat)) {
            return false;
        }
        const std::array<cv::Point2f, 4> corners = BentCorners(shape, page);
        for (int c = 0; c < 4; ++c) {
            s.bendOffset[c] = corners[c] - flat[c];
        }
        s.bent = true;
        s.bend = {shape, page, h, cv::Matx33d::eye()};
        cv::Rodrigues(page.rvec, s.bend.rotation);
        s.chordWidth = ChordWidth(page.curvature, m.width);
        return true;
    }

    static void Unbend(TargetState& s) {
        s.bent = false;
        s.bendOffset = {};
    }

    void Settle(TargetState& s) {
        if (s.okThisFrame) {
            if (s.phase == Phase::Idle) {
                s.phase = Phase::Candidate;
                s.goodRun = 0;
                s.hasMotion = false;
            }
            if (s.phase == Phase::Candidate && ++s.goodRun >= settings.foundFrames) {
                s.phase = Phase::Tracked;
                s.filter.Reset();
            }
            s.missRun = 0;
            return;
        }
        if (s.phase == Phase::Candidate) {
            s.phase = Phase::Idle;
            Unbend(s);
        } else if (s.phase == Phase::Tracked && ++s.missRun >= settings.lostFrames) {
            s.phase = Phase::Idle;
            s.buttons.ReleaseAll();
            Unbend(s);
        }
    }

    int Healthy() const {
        int n = 0;
        for (const TargetState& s : states) {
            n += (s.phase != Phase::Idle && s.okThisFrame) ? 1 : 0;
        }
        return n;
    }

    // Blanks out the targets already located in this frame, so the detector can spend its features
    // on the rest. The result is an empty Mat when there is nothing to blank out.
    cv::Mat SearchMask(cv::Size size) const {
        cv::Mat mask;
        for (std::size_t i = 0; i < models.size(); ++i) {
            std::array<cv::Point2f, 4> quad;
            if (!states[i].okThisFrame ||
                !ProjectPoints(states[i].homography, models[i].Corners(), quad)) {
                continue;
            }
            if (mask.empty()) {
                mask = cv::Mat(size, CV_8U, cv::Scalar(255));
            }
            std::vector<cv::Point> poly;
            for (const cv::Point2f& p : quad) {
                poly.emplace_back(cvRound(p.x), cvRound(p.y));
            }
            cv::fillConvexPoly(mask, poly, cv::Scalar(0));
        }
        return mask;
    }

    void Search(const FrameImages& now) {
        TargetDetector::Request request;
        request.eligible.assign(models.size(), false);
        bool anyActive = false;
        for (std::size_t i = 0; i < models.size(); ++i) {
            const TargetState& s = states[i];
            anyActive = anyActive || s.phase != Phase::Idle;
            if (!models[i].valid) {
                continue;
            }
            if (s.phase == Phase::Tracked && !s.okThisFrame) {
                request.urgent.push_back(static_cast<int>(i));
            } else if (s.phase == Phase::Idle) {
                request.eligible[i] = true;
            }
        }
        const bool anyEligible =
            !request.urgent.empty() || std::find(request.eligible.begin(), request.eligible.end(),
                                                 true) != request.eligible.end();
        const int room = settings.maxTracked - Healthy();
        const bool due = !anyActive || !request.urgent.empty() ||
                         frameIndex - lastSearch >= std::max(1, settings.detectEvery);
        if (!anyEligible || room <= 0 || !due) {
            return;
        }
        lastSearch = frameIndex;
        request.budgetMs = settings.detectBudgetMs;
        request.mostTried = settings.detectBudgetTargets;
        request.mostFound = room;
        // Only while nothing is held: a tracked frame keeps its budget.
        request.magnify = !anyActive;
        std::vector<Detection> found;
        detector.Search(models, now.gray, SearchMask(now.gray.size()), request, found,
                        stats.targetsSearched);
        stats.detectionRan = true;
        for (const Detection& d : found) {
            TargetState& s = states[d.target];
            s.hasMotion = false;
            s.homography = d.refinement.homography;
            s.gain = d.refinement.gain;
            s.okThisFrame = true;
            cv::Matx33d bent;
            if (FitBend(d.target, d.refinement, true, bent)) {
                s.homography = bent;
            }
        }
    }

    void Report(std::size_t i, const cv::Mat& gray, double time) {
        TargetState& s = states[i];
        TargetReport& report = reports[i];
        report.tracked = s.phase == Phase::Tracked;
        if (!report.tracked) {
            report.buttonsPressed.assign(models[i].buttons.size(), false);
            return;
        }
        std::array<cv::Point2f, 4> quad;
        if ((!s.okThisFrame && !s.extrapolated) ||
            !ProjectPoints(s.homography, models[i].Corners(), quad)) {
            return;
        }
        s.rawCorners.clear();
        for (int c = 0; c < 4; ++c) {
            s.rawCorners.push_back(quad[c].x + s.bendOffset[c].x);
            s.rawCorners.push_back(quad[c].y + s.bendOffset[c].y);
        }
        const std::vector<double>& smooth = s.filter.Filter(s.rawCorners, time);
        std::array<cv::Point2f, 4> corners;
        for (int c = 0; c < 4; ++c) {
            corners[c] = {static_cast<float>(smooth[2 * c]), static_cast<float>(smooth[2 * c + 1])};
            report.corners[c] = {corners[c].x + 0.5f, corners[c].y + 0.5f};
        }
        const TargetModel& m = models[i];
        const double height = m.width * m.size.height / static_cast<double>(m.size.width);
        // A bent page's corners span its chord; its pose is that of the plane through them.
        SolvePose(corners, s.bent ? s.chordWidth : m.width, height, camera, report.pose);
        if (s.okThisFrame) {
            s.buttons.Update(m.buttons, gray, s.homography, s.gain, settings.buttonFrames);
            report.buttonsPressed = s.buttons.Pressed();
        }
    }

    // Runs one frame in a fixed order: Follow comes first so that Search knows what is missing,
    // Settle needs the results of both, and Report needs the new phase.
    const std::vector<TargetReport>& Process(const FrameView& view, double time) {
        const Clock::time_point start = Clock::now();
        stats = TrackerStats{};
        const cv::Mat input = AsMat(view);
        // An empty frame returns the previous reports unchanged, with the statistics back at their
        // defaults.
        if (input.empty()) {
            return reports;
        }
        cv::Mat gray = ToGray(input);
        // ToGray may return the input's own pixels. The gray image stays in `previous` after this
        // call, when the caller may reuse the buffer, so it needs a copy.
        if (gray.data == input.data) {
            gray = gray.clone();
        }
        // Homographies and smoothed corners are in pixels of the old frame size, so every track
        // starts over.
        if (!previous.Empty() && previous.gray.size() != gray.size()) {
            ResetStates();
        }
        if (camera.width != gray.cols || camera.height != gray.rows) {
            camera = settings.calibration
                         ? ScaledTo(*settings.calibration, gray.cols, gray.rows)
                         : PinholeCamera(gray.cols, gray.rows, settings.fieldOfView,
                                         settings.focalLength);
        }
        FrameImages now;
        now.Build(gray);
        Follow(now);
        const Clock::time_point followed = Clock::now();
        Search(now);
        const Clock::time_point searched = Clock::now();
        for (std::size_t i = 0; i < models.size(); ++i) {
            Settle(states[i]);
            Report(i, now.gray, time);
        }
        // Must come after the reports, which still read this frame's gray image.
        previous = std::move(now);
        ++frameIndex;
        const Clock::time_point end = Clock::now();
        // The search lies between the two tracking parts, so it is left out here and trackMs and
        // detectMs together make up totalMs.
        stats.trackMs = MsBetween(start, followed) + MsBetween(searched, end);
        stats.detectMs = MsBetween(followed, searched);
        stats.totalMs = MsBetween(start, end);
        return reports;
    }
};

Tracker::Tracker(TrackerSettings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {}
// Defined here because destroying or moving the pointer to Impl needs the complete type, which
// only this source file has.
Tracker::~Tracker() = default;
Tracker::Tracker(Tracker&&) noexcept = default;
Tracker& Tracker::operator=(Tracker&&) noexcept = default;

namespace {

bool SameButton(const ButtonEntry& a, const ButtonEntry& b) {
    return a.name == b.name && a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// The same target as before, so its model and its track carry over. A model keeps its file's
// path but not its pixels, so pixels are compared by their hash.
bool SameTarget(const TargetModel& m, const TargetEntry& e) {
    if (!m.valid || m.name != e.name || m.width != e.width || m.source.image != e.image ||
        !std::equal(m.source.buttons.begin(), m.source.buttons.end(), e.buttons.begin(),
                    e.buttons.end(), SameButton)) {
        return false;
    }
    std::string hash, error;
    return e.pixels.Empty() || (SourceHash(e, hash, error) && hash == m.hash);
}

} // namespace

struct TargetBuild::Impl {
    std::filesystem::path cacheDir;
    std::vector<TargetEntry> targets;
    // Per target: whether Build is to build it, whether it did, and what it built.
    std::vector<bool> wanted;
    std::vector<bool> built;
    std::vector<TargetModel> models;
    std::vector<std::string> problems;
};

TargetBuild::TargetBuild() : impl_(std::make_unique<Impl>()) {}
TargetBuild::~TargetBuild() = default;
TargetBuild::TargetBuild(TargetBuild&&) noexcept = default;
TargetBuild& TargetBuild::operator=(TargetBuild&&) noexcept = default;

void TargetBuild::Build() {
    Impl& b = *impl_;
    for (std::size_t i = 0; i < b.targets.size(); ++i) {
        if (b.wanted[i] && !b.built[i]) {
            // A model from the cache would decode its image in the frame that first verifies it.
            if (BuildTargetModel(b.targets[i], b.cacheDir, b.models[i], b.problems[i])) {
                DecodeModelImage(b.models[i]);
            }
            b.built[i] = true;
        }
    }
}

TargetBuild Tracker::StartTargets(std::vector<TargetEntry> targets) const {
    TargetBuild build;
    TargetBuild::Impl& b = *build.impl_;
    b.cacheDir = impl_->settings.cacheDir;
    b.wanted.assign(targets.size(), true);
    b.built.assign(targets.size(), false);
    b.models.resize(targets.size());
    b.problems.resize(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        for (const TargetModel& m : impl_->models) {
            b.wanted[i] = b.wanted[i] && !SameTarget(m, targets[i]);
        }
    }
    b.targets = std::move(targets);
    return build;
}

bool Tracker::SetTargets(std::vector<TargetEntry> targets, std::string& error) {
    return SetTargets(StartTargets(std::move(targets)), error);
}

bool Tracker::SetTargets(TargetBuild build, std::string& error) {
    error.clear();
    Impl& d = *impl_;
    TargetBuild::Impl& b = *build.impl_;
    const std::size_t count = b.targets.size();
    std::vector<TargetModel> models(count);
    std::vector<TargetState> states(count);
    std::vector<TargetReport> reports(count);
    std::vector<bool> taken(d.models.size(), false);
    bool ok = true;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t old = 0;
        while (old < d.models.size() && (taken[old] || !SameTarget(d.models[old], b.targets[i]))) {
            ++old;
        }
        if (old < d.models.size()) {
            taken[old] = true;
            models[i] = std::move(d.models[old]);
            states[i] = std::move(d.states[old]);
            reports[i] = std::move(d.reports[old]);
            continue;
        }
        if (!b.built[i]) {
            BuildTargetModel(b.targets[i], d.settings.cacheDir, b.models[i], b.problems[i]);
        }
        models[i] = std::move(b.models[i]);
        if (!models[i].valid) {
            models[i].name = b.targets[i].name;
            error += (error.empty() ? "" : "\n") + b.problems[i];
            ok = false;
        }
        states[i].filter = OneEuroFilter(SmoothingParams(d.settings.smoothing));
        states[i].buttons.Reset(models[i].buttons.size());
        reports[i].name = models[i].name;
        reports[i].buttonsPressed.assign(models[i].buttons.size(), false);
    }
    d.models = std::move(models);
    d.states = std::move(states);
    d.reports = std::move(reports);
    d.detector.SetModels(d.models, d.settings.cacheDir);
    return ok;
}

// The returned reference points to the tracker's own list, which the next frame, Reset or
// SetTargets overwrites; copy it to keep it.
const std::vector<TargetReport>& Tracker::ProcessFrame(const FrameView& frame, double time) {
    return impl_->Process(frame, time);
}

const std::vector<TargetReport>& Tracker::ProcessFrame(const Frame& frame, double time) {
    return impl_->Process(frame.View(), time);
}

void Tracker::Reset() {
    impl_->ResetStates();
}

const std::vector<TargetReport>& Tracker::Reports() const {
    return impl_->reports;
}

const TrackerSettings& Tracker::Settings() const {
    return impl_->settings;
}

const TrackerStats& Tracker::LastStats() const {
    return impl_->stats;
}

const CameraModel& Tracker::Camera() const {
    return impl_->camera;
}

} // namespace folio::tracking
