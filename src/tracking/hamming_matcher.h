// Brute-force nearest neighbours for 256-bit binary descriptors. Exact, and with the CPU's
// popcount it is fast enough to compare a frame against dozens of targets in a few ms.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

namespace folio::tracking {

struct FeatureMatch {
    int query = 0;
    int train = 0;
    int distance = 0;
};

struct MatchRule {
    int maxDistance = 64;
    // Nearest must beat the second nearest by this ratio (Lowe's test).
    float ratio = 0.8f;
    // Per train row, the spot of the image it describes: rows of one spot (the same point seen
    // at several scales and tilts) do not compete in the ratio test. Null: every row its own.
    const std::vector<int>* spots = nullptr;
};

// Appends, for each listed query row (all rows when `rows` is empty), its nearest train row if it
// passes the rule. Both matrices: CV_8U, 32 columns.
void MatchDescriptors(const cv::Mat& query, const cv::Mat& train, const std::vector<int>& rows,
                      const MatchRule& rule, std::vector<FeatureMatch>& matches);

int HammingDistance(const std::uint8_t* a, const std::uint8_t* b);

} // namespace folio::tracking
