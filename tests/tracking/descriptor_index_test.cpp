// The descriptor index: votes go to the target whose descriptors the frame holds, among many.
#include "tracking/descriptor_index.h"
#include "tracking/hamming_matcher.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sstream>

namespace folio::tracking {
namespace {

cv::Mat RandomDescriptors(int rows, cv::RNG& rng) {
    cv::Mat d(rows, 32, CV_8U);
    rng.fill(d, cv::RNG::UNIFORM, 0, 256);
    return d;
}

// Each row with `flips` random bits flipped, as a frame sees a feature through noise.
cv::Mat Noisy(const cv::Mat& d, int flips, cv::RNG& rng) {
    cv::Mat out = d.clone();
    for (int r = 0; r < out.rows; ++r) {
        for (int f = 0; f < flips; ++f) {
            const int bit = rng.uniform(0, 256);
            out.at<std::uint8_t>(r, bit / 8) ^= static_cast<std::uint8_t>(1u << (bit % 8));
        }
    }
    return out;
}

TEST(DescriptorIndexTest, VotesForTheTargetSeenAmongAThousand) {
    cv::RNG rng(5);
    std::vector<cv::Mat> targets;
    for (int t = 0; t < 1000; ++t) {
        targets.push_back(RandomDescriptors(120, rng));
    }
    targets[17].release(); // a target without features takes part in nothing
    std::vector<const cv::Mat*> pointers;
    for (const cv::Mat& t : targets) {
        pointers.push_back(&t);
    }
    DescriptorIndex index;
    index.Build(pointers);
    // A frame: 100 features of target 612 among 350 of clutter.
    cv::Mat frame = RandomDescriptors(350, rng);
    frame.push_back(Noisy(targets[612].rowRange(0, 100), 20, rng));
    std::vector<int> votes;
    index.Vote(frame, votes);
    ASSERT_EQ(votes.size(), 1000u);
    EXPECT_GT(votes[612], 30);
    for (int t = 0; t < 1000; ++t) {
        if (t != 612) {
            EXPECT_LE(votes[t], 2) << "target " << t;
        }
    }
    DescriptorIndex again;
    again.Build(pointers);
    std::vector<int> repeat;
    again.Vote(frame, repeat);
    EXPECT_EQ(votes, repeat) << "the same votes on every build";
}

// Matches through the buckets name rows of the target's own matrix, also when only a sample of
// a large target is indexed, and clutter finds no partner.
TEST(DescriptorIndexTest, MatchesATargetsRowsThroughItsBuckets) {
    cv::RNG rng(8);
    std::vector<cv::Mat> targets;
    for (int t = 0; t < 50; ++t) {
        targets.push_back(RandomDescriptors(t == 9 ? 2400 : 300, rng));
    }
    std::vector<const cv::Mat*> pointers;
    for (const cv::Mat& t : targets) {
        pointers.push_back(&t);
    }
    DescriptorIndex index;
    index.Build(pointers);
    const int clutter = 200;
    cv::Mat frame = RandomDescriptors(clutter, rng);
    std::vector<int> source;
    for (int row = 0; row < 2400; row += 6) {
        frame.push_back(Noisy(targets[9].row(row), 12, rng));
        source.push_back(row);
    }
    std::vector<FeatureMatch> matches;
    index.Match(frame, 9, MatchRule{}, matches);
    int right = 0;
    for (const FeatureMatch& m : matches) {
        ASSERT_GE(m.query, clutter) << "clutter matched row " << m.train;
        EXPECT_EQ(m.train, source[m.query - clutter]);
        right += m.train == source[m.query - clutter] ? 1 : 0;
    }
    // Every copied row is among the sampled third of the 2400.
    EXPECT_GT(right, 300);
    std::vector<FeatureMatch> none;
    index.Match(frame, 10, MatchRule{}, none);
    EXPECT_TRUE(none.empty());
}

// Tables written once are read back by the next build of the same descriptors and vote the
// same; damaged or foreign ones are refused and the tables built again.
TEST(DescriptorIndexTest, ReadsItsTablesBackAndRebuildsDamagedOnes) {
    cv::RNG rng(11);
    std::vector<cv::Mat> targets;
    for (int t = 0; t < 200; ++t) {
        targets.push_back(RandomDescriptors(120, rng));
    }
    std::vector<const cv::Mat*> pointers;
    for (const cv::Mat& t : targets) {
        pointers.push_back(&t);
    }
    DescriptorIndex built;
    built.Build(pointers);
    std::ostringstream written;
    built.WriteTables(written);
    const std::string bytes = written.str();
    cv::Mat frame = RandomDescriptors(300, rng);
    frame.push_back(Noisy(targets[77].rowRange(0, 100), 20, rng));
    std::vector<int> expected;
    built.Vote(frame, expected);
    ASSERT_GT(expected[77], 30);

    std::string outOfRange = bytes;
    std::memset(&outOfRange[outOfRange.size() - 4], 0xFF, 4);
    std::string unsorted = bytes;
    std::memset(&unsorted[20 + 4], 0xFF, 4); // the first table's second bucket start
    const struct {
        const char* name;
        std::string bytes;
        std::vector<const cv::Mat*> targets;
        bool read;
    } cases[] = {
        {"intact", bytes, pointers, true},
        {"cut short", bytes.substr(0, bytes.size() / 2), pointers, false},
        {"a byte more", bytes + "x", pointers, false},
        {"row out of range", outOfRange, pointers, false},
        {"starts out of order", unsorted, pointers, false},
        {"another magic", "X" + bytes.substr(1), pointers, false},
        {"fewer descriptors", bytes, {pointers.begin(), pointers.end() - 1}, false},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.bytes);
        DescriptorIndex index;
        EXPECT_EQ(index.Build(c.targets, in), c.read) << c.name;
        std::vector<int> votes;
        index.Vote(frame, votes);
        votes.resize(expected.size());
        EXPECT_EQ(votes[77], expected[77]) << c.name;
        if (c.targets.size() == pointers.size()) {
            EXPECT_EQ(votes, expected) << c.name;
        }
    }
}

} // namespace
} // namespace folio::tracking
