// Nearest-neighbour matching of binary descriptors.
#include "tracking/hamming_matcher.h"

#include <gtest/gtest.h>

namespace folio::tracking {
namespace {

// Each row is a descriptor of 32 bytes, 256 bits. Independent random rows differ in about 128
// bits, so an unrelated row is never a near match by chance here. The fixed seed makes every run
// alike.
cv::Mat Random(int rows, unsigned seed) {
    cv::Mat m(rows, 32, CV_8U);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

// Each b picks a bit of its own, first bit 0 of every byte, then bit 1, so the distance to the
// source row is exactly `bits`, up to 256. The Mat is passed by value but shares its pixels, so
// the caller's row changes.
void FlipBits(cv::Mat row, int bits) {
    for (int b = 0; b < bits; ++b) {
        row.at<std::uint8_t>(0, b % 32) ^= static_cast<std::uint8_t>(1 << (b / 32));
    }
}

TEST(HammingMatcherTest, FindsTheNearCopyOfEachQuery) {
    const cv::Mat train = Random(300, 1);
    cv::Mat query(3, 32, CV_8U);
    train.row(17).copyTo(query.row(0));
    train.row(200).copyTo(query.row(1));
    train.row(299).copyTo(query.row(2));
    FlipBits(query.row(0), 10);
    FlipBits(query.row(1), 30);
    std::vector<FeatureMatch> matches;
    // The empty list sets no restriction: rows 17, 200 and 299 can all be found.
    MatchDescriptors(query, train, {}, MatchRule{}, matches);
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0].train, 17);
    EXPECT_EQ(matches[0].distance, 10);
    EXPECT_EQ(matches[1].train, 200);
    EXPECT_EQ(matches[2].train, 299);
    EXPECT_EQ(matches[2].distance, 0);
}

TEST(HammingMatcherTest, RejectsFarAndAmbiguousMatches) {
    cv::Mat train = Random(50, 2);
    cv::Mat query(2, 32, CV_8U);
    train.row(3).copyTo(query.row(0));
    FlipBits(query.row(0), 70); // beyond the distance limit
    // Two train rows equally near the second query: the ratio test refuses to choose.
    train.row(9).copyTo(query.row(1));
    // This leaves rows 9 and 10 both at distance 0 from the second query. It is a perfect match by
    // distance alone, so only the comparison with the runner-up can reject it.
    train.row(9).copyTo(train.row(10));
    std::vector<FeatureMatch> matches;
    MatchDescriptors(query, train, {}, MatchRule{}, matches);
    EXPECT_TRUE(matches.empty());
}

TEST(HammingMatcherTest, MatchesOnlyTheListedRows) {
    const cv::Mat train = Random(20, 3);
    // Query and train are equal, so each row's best match is itself at distance 0. Without the
    // list there would be 20 candidates instead of two.
    const cv::Mat query = train.clone();
    std::vector<FeatureMatch> matches;
    MatchDescriptors(query, train, {4, 11}, MatchRule{}, matches);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].query, 4);
    EXPECT_EQ(matches[1].train, 11);
}

} // namespace
} // namespace folio::tracking
