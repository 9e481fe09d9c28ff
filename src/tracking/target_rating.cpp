/*
 * Rates how well an image suits tracking, using ORB features of the same scaled gray image a model
 * is built from. RateTarget loads the image and detects the features, Coverage and Distinctiveness
 * each reduce them to a share from 0 to 1, and Judge combines these with the feature count into a
 * score and a list of reasons. An unreadable image returns early with the load error as its reason
 * and `poor` still true.
 */
#include "tracking/target_rating.h"

#include "tracking/hamming_matcher.h"
#include "tracking/target_model.h"

#include <algorithm>
#include <cmath>
#include <opencv2/features2d.hpp>

namespace folio::tracking {
namespace {

constexpr int kGrid = 8;
constexpr int kMostFeatures = 1000;
constexpr int kGoodFeatures = 400;
constexpr int kMinFeatures = 150;
constexpr double kMinCoverage = 0.5;
constexpr double kMinDistinct = 0.5;
constexpr int kMinScore = 60;
// Nearer than this, two features of one image are look-alikes.
constexpr int kLookAlike = 40;
constexpr double kNeighbourhood = 8;

double Coverage(const std::vector<cv::KeyPoint>& keypoints, cv::Size size) {
    std::vector<int> cells(kGrid * kGrid, 0);
    for (const cv::KeyPoint& kp : keypoints) {
        const int cx = std::clamp(static_cast<int>(kp.pt.x * kGrid / size.width), 0, kGrid - 1);
        const int cy = std::clamp(static_cast<int>(kp.pt.y * kGrid / size.height), 0, kGrid - 1);
        ++cells[cy * kGrid + cx];
    }
    // A single stray feature does not fill a cell. With 32 of the 64 cells holding two or more,
    // the result is 0.5, which just meets kMinCoverage.
    const auto filled = std::count_if(cells.begin(), cells.end(), [](int n) { return n >= 2; });
    return static_cast<double>(filled) / cells.size();
}

// Compares each descriptor with all the others, so the time grows with the square of the feature
// count, which kMostFeatures limits. The search starts at 256, the bit length of an ORB
// descriptor, so a feature with no other one outside its neighbourhood counts as distinct.
double Distinctiveness(const std::vector<cv::KeyPoint>& keypoints, const cv::Mat& descriptors) {
    if (descriptors.rows < 2) {
        return 0;
    }
    int distinct = 0;
    for (int i = 0; i < descriptors.rows; ++i) {
        int nearest = 256;
        for (int j = 0; j < descriptors.rows; ++j) {
            // The same corner seen at another scale is not a look-alike.
            if (j == i || cv::norm(keypoints[i].pt - keypoints[j].pt) < kNeighbourhood) {
                continue;
            }
            nearest = std::min(nearest, HammingDistance(descriptors.ptr<std::uint8_t>(i),
                                                        descriptors.ptr<std::uint8_t>(j)));
        }
        distinct += nearest >= kLookAlike ? 1 : 0;
    }
    return static_cast<double>(distinct) / descriptors.rows;
}

std::string Percent(double share) {
    return std::to_string(static_cast<int>(std::lround(share * 100))) + "%";
}

void Judge(TargetRating& r) {
    // Count and coverage give up to 40 points each, distinctiveness up to 20. With 200 features
    // and both shares at 0.5 the sum is 20 + 20 + 10 = 50: no single limit is missed, yet 50 is
    // under kMinScore, so the reason becomes "low score".
    r.score = static_cast<int>(
        std::lround(40.0 * std::min(1.0, static_cast<double>(r.features) / kGoodFeatures) +
                    40.0 * r.coverage + 20.0 * r.distinctiveness));
    std::string reasons;
    const auto add = [&](const std::string& why) {
        reasons += (reasons.empty() ? "" : "; ") + why;
    };
    if (r.features < kMinFeatures) {
        add("few features (" + std::to_string(r.features) + ")");
    }
    if (r.coverage < kMinCoverage) {
        add("features cover only " + Percent(r.coverage) + " of the image");
    }
    if (r.distinctiveness < kMinDistinct) {
        add("repetitive pattern (" + Percent(r.distinctiveness) + " distinct)");
    }
    if (reasons.empty() && r.score < kMinScore) {
        add("low score");
    }
    r.poor = !reasons.empty();
    r.reason = reasons;
}

} // namespace

TargetRating RateTarget(const TargetEntry& entry) {
    TargetRating r;
    r.image = entry.pixels.Empty() ? entry.image.string() : entry.name;
    cv::Mat gray;
    std::string hash;
    if (!LoadModelImage(entry, gray, hash, r.reason)) {
        return r;
    }
    r.readable = true;
    // One pyramid level, so features are counted only at the model image's own size.
    cv::Ptr<cv::ORB> orb = cv::ORB::create(kMostFeatures, 1.2f, 1);
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;
    orb->detectAndCompute(gray, cv::noArray(), keypoints, descriptors);
    r.features = static_cast<int>(keypoints.size());
    r.coverage = Coverage(keypoints, gray.size());
    r.distinctiveness = Distinctiveness(keypoints, descriptors);
    Judge(r);
    return r;
}

TargetRating RateTarget(const std::filesystem::path& image) {
    TargetEntry entry;
    entry.image = image;
    return RateTarget(entry);
}

} // namespace folio::tracking
