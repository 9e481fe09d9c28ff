// One index over the binary descriptors of every target (an even sample of at most 800 each), so
// that recognition asks "which targets does this frame look like" once instead of matching the
// frame against each target in turn. Keys grow with the index so that buckets stay small.
// Locality-sensitive hashing on fixed bit subsets: every key draws the same bits on every
// machine, so votes and hence file runs repeat exactly.
#pragma once

#include "tracking/hamming_matcher.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <opencv2/core.hpp>
#include <vector>

namespace folio::tracking {

struct TargetRows;

class DescriptorIndex {
public:
    // One descriptor matrix (CV_8U, 32 columns) per target; empty ones contribute nothing.
    void Build(const std::vector<const cv::Mat*>& targets);
    // The same, with the bucket tables read from `in` (as WriteTables wrote them for the same
    // descriptors) instead of sorted again; false, and the tables built here, when they do not
    // fit: short, of another size, or naming rows out of range.
    bool Build(const std::vector<const cv::Mat*>& targets, std::istream& in);
    void WriteTables(std::ostream& out) const;
    bool Empty() const { return owner_.empty(); }
    int Targets() const { return targets_; }

    // Adds to votes[t] one vote per query row (an even sample of at most 500) whose nearest indexed
    // descriptor belongs to target t and is clearly nearer than the nearest of any other target.
    // `votes` is resized to the number of targets and cleared first.
    void Vote(const cv::Mat& query, std::vector<int>& votes) const;

    // Appends, for every query row, its nearest indexed descriptor of `target` among those sharing
    // a bucket with it, if it passes `rule` against the next nearest of another spot there; `train`
    // is the row in the target's own matrix. Costs a few bucket lookups per row, not a scan of the
    // target.
    void Match(const cv::Mat& query, int target, const MatchRule& rule,
               std::vector<FeatureMatch>& matches) const;

private:
    static constexpr int kTables = 12;
    static constexpr int kMaxKeyBits = 20;
    struct Table {
        int keyBits = 0;
        // The key's bits come from `keyBytes` bytes of the descriptor: key = OR over j of
        // parts[j * 256 + descriptor[byteAt[j]]], each part holding that byte's drawn bits
        // already in their key positions.
        int keyBytes = 0;
        std::array<std::uint8_t, kMaxKeyBits> byteAt{};
        std::vector<std::uint32_t> parts;
        // Rows of bucket k: rows[start[k] .. start[k + 1]).
        std::vector<std::uint32_t> start;
        std::vector<std::uint32_t> rows;
    };
    // Samples the targets' rows and draws every table's bits; the buckets are left to fill.
    void Gather(const std::vector<const cv::Mat*>& targets);
    static std::uint32_t Key(const Table& table, const std::uint8_t* descriptor);
    static void DrawBits(Table& table, int keyBits, std::uint64_t& state);
    static void FillTable(Table& table, const cv::Mat& descriptors,
                          std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& sorted);
    // The same scans compiled with and without the popcount instruction, a batch of rows at once.
    void VoteRows(const std::uint8_t* const* queries, int count, std::vector<int>& votes) const;
    void VoteRowsFast(const std::uint8_t* const* queries, int count, std::vector<int>& votes) const;
    void MatchRows(const std::uint8_t* const* queries, int count, int firstQuery, int target,
                   const MatchRule& rule, std::vector<FeatureMatch>& matches) const;
    void MatchRowsFast(const std::uint8_t* const* queries, int count, int firstQuery, int target,
                       const MatchRule& rule, std::vector<FeatureMatch>& matches) const;
    TargetRows Rows(int target, const MatchRule& rule) const;

    int targets_ = 0;
    cv::Mat descriptors_;
    std::vector<std::int32_t> owner_;
    // Per target: its first row here, how many it has here and in its own matrix.
    std::vector<std::uint32_t> first_;
    std::vector<std::uint32_t> kept_;
    std::vector<std::uint32_t> total_;
    std::array<Table, kTables> tables_;
};

} // namespace folio::tracking
