#include "tracking/target_detector.h"

#include "tracking/hamming_matcher.h"
#include "tracking/model_cache.h"
#include "tracking/quad_check.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <opencv2/calib3d.hpp>

namespace folio::tracking {
namespace {

using Clock = std::chrono::steady_clock;

// A quick vote on a sample of the frame's features, with a stricter ratio, turns away almost
// every wrong target at a sixth of the cost of matching them all.
constexpr int kQuickSample = 100;
constexpr float kQuickRatio = 0.75f;
constexpr int kMinQuickVotes = 4;
// Votes in the index that make a target worth verifying before those taken in turn.
constexpr int kMinIndexVotes = 3;
// Votes that make a target worth matching in full when the index's own matches did not verify.
constexpr int kStrongIndexVotes = 4;
constexpr int kMinMatches = 12;
constexpr int kMinInliers = 10;
// Index files of other target sets kept in the cache folder: a few books, or a few recent
// versions of one being edited.
constexpr int kKeptIndexes = 8;
constexpr int kMinAligned = 12;
constexpr int kFinePoints = 128;
constexpr double kRansacThreshold = 5.0;
// Enough for a quarter of inliers; fewer than that is no credible sighting anyway.
constexpr int kRansacIterations = 500;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void SampleRows(int rows, std::vector<int>& sample) {
    sample.clear();
    const int count = std::max(kQuickSample, rows / 6);
    if (rows <= 2 * count) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        sample.push_back(i * rows / count);
    }
}

bool FeatureHomography(const TargetModel& model, const FeatureSet& frame,
                       const std::vector<FeatureMatch>& matches, cv::Matx33d& h) {
    std::vector<cv::Point2f> from;
    std::vector<cv::Point2f> to;
    for (const FeatureMatch& m : matches) {
        to.push_back(frame.keypoints[m.query].pt);
        from.push_back(model.features.keypoints[m.train].pt);
    }
    std::vector<std::uint8_t> inliers;
    const cv::Mat fit = cv::findHomography(from, to, cv::RANSAC, kRansacThreshold, inliers,
                                           kRansacIterations, 0.995);
    if (fit.empty() || std::count(inliers.begin(), inliers.end(), 1) < kMinInliers) {
        return false;
    }
    h = cv::Matx33d(fit);
    return true;
}

// A small page's features are few and coarse at the frame's own scale: the window where the
// best voted targets' matches gather is searched again enlarged.
constexpr double kMagnify = 2.0;
constexpr int kWindowCells = 4;
constexpr int kGridCells = 8;
constexpr int kMagnifiedTargets = 3;
constexpr int kMagnifiedWindows = 2;
// Wrong targets' matches scatter over the frame; the page's gather in one place.
constexpr int kClusterTargets = 3;

} // namespace

bool DetectTarget(const TargetModel& model, const FeatureSet& frame, const std::vector<int>& sample,
                  const cv::Mat& gray, Refinement& found) {
    if (!model.valid || frame.keypoints.size() < static_cast<std::size_t>(kMinMatches)) {
        return false;
    }
    MatchRule rule;
    rule.spots = &model.features.spots;
    std::vector<FeatureMatch> matches;
    if (!sample.empty()) {
        MatchRule quick = rule;
        quick.ratio = kQuickRatio;
        MatchDescriptors(frame.descriptors, model.features.descriptors, sample, quick, matches);
        if (static_cast<int>(matches.size()) < kMinQuickVotes) {
            return false;
        }
        matches.clear();
    }
    MatchDescriptors(frame.descriptors, model.features.descriptors, {}, rule, matches);
    return VerifyMatches(model, frame, matches, gray, found);
}

bool VerifyMatches(const TargetModel& model, const FeatureSet& frame,
                   const std::vector<FeatureMatch>& matches, const cv::Mat& gray,
                   Refinement& found) {
    if (!model.valid || static_cast<int>(matches.size()) < kMinMatches) {
        return false;
    }
    cv::Matx33d h;
    if (!FeatureHomography(model, frame, matches, h) || !PlausibleInFrame(model, h, gray.size())) {
        return false;
    }
    // Feature positions are coarse; two alignment rounds bring the outline to sub-pixel and prove
    // that the target's own texture is really there.
    AlignParams wide;
    wide.radius = 7;
    wide.maxShift = 8;
    const Refinement first = RefineHomography(model, gray, h, wide);
    if (!first.ok) {
        return false;
    }
    // Once per sighting, so it can afford every point: the pose starts sub-pixel.
    AlignParams fine;
    fine.mostPoints = kFinePoints;
    found = RefineHomography(model, gray, first.homography, fine);
    return found.ok && found.inliers >= kMinAligned &&
           PlausibleInFrame(model, found.homography, gray.size());
}

void TargetDetector::SetModels(const std::vector<TargetModel>& models,
                               const std::filesystem::path& cacheDir) {
    std::vector<const cv::Mat*> descriptors;
    for (const TargetModel& m : models) {
        descriptors.push_back(m.valid ? &m.features.descriptors : nullptr);
    }
    static const cv::Mat kNone;
    for (const cv::Mat*& d : descriptors) {
        d = d ? d : &kNone;
    }
    cursor_ = 0;
    // Sorting the buckets of a thousand targets costs more than reading every feature file.
    const std::filesystem::path file = CachedIndexPath(cacheDir, models);
    std::ifstream in;
    if (!file.empty()) {
        in.open(file, std::ios::binary);
    }
    if (in.is_open() && index_.Build(descriptors, in)) {
        TouchIndexFile(file);
        return;
    }
    if (!in.is_open()) {
        index_.Build(descriptors);
    }
    if (!file.empty()) {
        WriteCacheFile(file, [this](std::ostream& out) { index_.WriteTables(out); });
        PruneIndexFiles(cacheDir, kKeptIndexes);
    }
}

bool TargetDetector::ClusterWindow(const std::vector<TargetModel>& models,
                                   const std::vector<bool>& eligible, cv::Size size,
                                   cv::Rect& window) {
    ranked_.clear();
    for (std::size_t i = 0; i < eligible.size() && i < votes_.size(); ++i) {
        if (eligible[i] && votes_[i] > 0) {
            ranked_.push_back(static_cast<int>(i));
        }
    }
    if (ranked_.empty()) {
        return false;
    }
    const std::size_t top = std::min<std::size_t>(kClusterTargets, ranked_.size());
    std::partial_sort(ranked_.begin(), ranked_.begin() + top, ranked_.end(),
                      [&](int a, int b) { return votes_[a] > votes_[b]; });
    matches_.clear();
    for (std::size_t r = 0; r < top; ++r) {
        MatchRule rule;
        rule.spots = &models[ranked_[r]].features.spots;
        index_.Match(frame_.descriptors, ranked_[r], rule, matches_);
    }
    const cv::Size cell(std::max(1, size.width / kGridCells),
                        std::max(1, size.height / kGridCells));
    int counts[kGridCells][kGridCells] = {};
    for (const FeatureMatch& m : matches_) {
        const cv::Point2f p = frame_.keypoints[m.query].pt;
        ++counts[std::clamp(static_cast<int>(p.y) / cell.height, 0, kGridCells - 1)]
                [std::clamp(static_cast<int>(p.x) / cell.width, 0, kGridCells - 1)];
    }
    int best = -1;
    const cv::Rect skipped = window;
    for (int y = 0; y + kWindowCells <= kGridCells; ++y) {
        for (int x = 0; x + kWindowCells <= kGridCells; ++x) {
            const cv::Rect here(x * cell.width, y * cell.height, kWindowCells * cell.width,
                                kWindowCells * cell.height);
            if ((here & skipped).area() * 2 > here.area()) {
                continue;
            }
            int sum = 0;
            for (int dy = 0; dy < kWindowCells; ++dy) {
                for (int dx = 0; dx < kWindowCells; ++dx) {
                    sum += counts[y + dy][x + dx];
                }
            }
            if (sum > best) {
                best = sum;
                window = here;
            }
        }
    }
    return best > 0;
}

void TargetDetector::Search(std::vector<TargetModel>& models, const cv::Mat& gray,
                            const cv::Mat& mask, const Request& request,
                            std::vector<Detection>& found, int& searched) {
    const Clock::time_point start = Clock::now();
    found.clear();
    searched = 0;
    if (index_.Targets() != static_cast<int>(models.size())) {
        SetModels(models); // never told: index them now
    }
    extractor_.Extract(gray, mask, frame_);
    const double extractMs = MsSince(start);
    SampleRows(static_cast<int>(frame_.keypoints.size()), sample_);
    const std::size_t n = models.size();
    tried_.assign(n, false);
    int allowance = request.mostTried;
    const auto spent = [&] {
        if (static_cast<int>(found.size()) >= request.mostFound) {
            return true;
        }
        if (searched == 0) {
            return false;
        }
        return (allowance > 0 && searched >= allowance) ||
               (request.budgetMs > 0 && MsSince(start) >= request.budgetMs);
    };
    static const std::vector<int> kNoSample;
    // The quick vote only for targets nothing speaks for: the index already voted for the rest.
    const auto tryTarget = [&](int index, bool quick) {
        ++searched;
        tried_[index] = true;
        Detection d;
        d.target = index;
        if (DecodeModelImage(models[index]) &&
            DetectTarget(models[index], frame_, quick ? sample_ : kNoSample, gray, d.refinement)) {
            found.push_back(d);
        }
    };
    // A voted target is first verified on the matches its index buckets give, which costs a
    // fraction of matching against all its features; a strong vote earns the full match, a weak
    // one leaves the target to its turn in the round-robin.
    const auto tryVoted = [&](const FeatureSet& features, int index) {
        matches_.clear();
        MatchRule rule;
        rule.spots = &models[index].features.spots;
        index_.Match(features.descriptors, index, rule, matches_);
        Detection d;
        d.target = index;
        if (static_cast<int>(matches_.size()) >= kMinMatches && DecodeModelImage(models[index]) &&
            VerifyMatches(models[index], features, matches_, gray, d.refinement)) {
            ++searched;
            tried_[index] = true;
            found.push_back(d);
        } else if (votes_[index] >= kStrongIndexVotes) {
            ++searched;
            tried_[index] = true;
            if (DecodeModelImage(models[index]) &&
                DetectTarget(models[index], features, kNoSample, gray, d.refinement)) {
                found.push_back(d);
            }
        }
    };
    // Targets the features look like, most votes first; ties keep the round-robin order.
    const auto tryRanked = [&](const FeatureSet& features) {
        index_.Vote(features.descriptors, votes_);
        ranked_.clear();
        for (std::size_t step = 0; step < n; ++step) {
            const std::size_t index = (cursor_ + step) % n;
            if (request.eligible[index] && !tried_[index] && index < votes_.size() &&
                votes_[index] >= kMinIndexVotes) {
                ranked_.push_back(static_cast<int>(index));
            }
        }
        std::stable_sort(ranked_.begin(), ranked_.end(),
                         [&](int a, int b) { return votes_[a] > votes_[b]; });
        for (std::size_t r = 0; r < ranked_.size(); ++r) {
            if (spent()) {
                return;
            }
            tryVoted(features, ranked_[r]);
        }
    };
    for (int index : request.urgent) {
        if (spent()) {
            return;
        }
        tryTarget(index, false);
    }
    tryRanked(frame_);
    // The enlarged window costs about what the frame's own features did. When the window where
    // the matches gather most shows nothing, the next one apart from it may.
    cv::Rect window;
    int enlargedTries = 0;
    for (int w = 0; w < kMagnifiedWindows && request.magnify && found.empty() &&
                    (request.budgetMs <= 0 || MsSince(start) + extractMs <= request.budgetMs) &&
                    ClusterWindow(models, request.eligible, gray.size(), window);
         ++w) {
        extractor_.ExtractMagnified(gray, mask, window, kMagnify, magnified_);
        // Its own allowance and its own record of tried targets: those tried at the frame's
        // scale may be the very ones.
        triedMagnified_.assign(n, false);
        std::swap(tried_, triedMagnified_);
        const int before = searched;
        allowance = request.mostTried > 0 ? searched + kMagnifiedTargets : 0;
        tryRanked(magnified_);
        enlargedTries += searched - before;
        // Not out of the frame's allowance: the round-robin below must still move on, or a
        // target the index never votes for would wait behind the windows for ever.
        allowance = request.mostTried > 0 ? request.mostTried + enlargedTries : 0;
        std::swap(tried_, triedMagnified_);
        for (std::size_t i = 0; i < n; ++i) {
            tried_[i] = tried_[i] || triedMagnified_[i];
        }
    }
    // The rest in turn: a target the index missed is still found in time.
    const std::size_t first = cursor_;
    for (std::size_t step = 0; step < n; ++step) {
        if (spent()) {
            return;
        }
        const std::size_t index = (first + step) % n;
        if (!request.eligible[index] || tried_[index]) {
            continue;
        }
        cursor_ = (index + 1) % n;
        tryTarget(static_cast<int>(index), true);
    }
}

} // namespace folio::tracking
