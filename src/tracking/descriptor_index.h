// One index over the binary descriptors of every target (an even sample of at most 800 each), so
// that recognition asks "which targets does this frame look like" once instead of matching the
// frame against each target in turn. Keys grow with the index so that buckets stay small.
// Locality-sensitive hashing on fixed bit subsets: every key draws the same bits on every
// machine, so votes and hence file runs repeat exactly.
#pragma once

#include <array>
#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

namespace folio::tracking {

class DescriptorIndex {
public:
    // One descriptor matrix (CV_8U, 32 columns) per target; empty ones contribute nothing.
    void Build(const std::vector<const cv::Mat*>& targets);
    bool Empty() const { return owner_.empty(); }
    int Targets() const { return targets_; }

    // Adds to votes[t] one vote per query row (an even sample of at most 500) whose nearest indexed
    // descriptor belongs to target t and is clearly nearer than the nearest of any other target.
    // `votes` is resized to the number of targets and cleared first.
    void Vote(const cv::Mat& query, std::vector<int>& votes) const;

private:
    static constexpr int kTables = 12;
    static constexpr int kMaxKeyBits = 20;
    struct Table {
        int keyBits = 0;
        std::array<std::uint16_t, kMaxKeyBits> bits{};
        // Rows of bucket k: rows[start[k] .. start[k + 1]).
        std::vector<std::uint32_t> start;
        std::vector<std::uint32_t> rows;
    };
    static std::uint32_t Key(const Table& table, const std::uint8_t* descriptor);
    // The same scan compiled with and without the popcount instruction.
    void VoteRow(const std::uint8_t* descriptor, std::vector<int>& votes) const;
    void VoteRowFast(const std::uint8_t* descriptor, std::vector<int>& votes) const;

    int targets_ = 0;
    cv::Mat descriptors_;
    std::vector<std::int32_t> owner_;
    std::array<Table, kTables> tables_;
};

} // namespace folio::tracking
