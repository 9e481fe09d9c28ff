#include "tracking/descriptor_index.h"

#include <algorithm>
#include <cstring>

namespace folio::tracking {
namespace {

constexpr int kMaxDistance = 64;
constexpr int kIndexedPerTarget = 800;
constexpr int kMostQueries = 500;
// Rows per bucket the key length aims at.
constexpr int kBucketRows = 8;
constexpr int kMinKeyBits = 12;
constexpr std::uint32_t kCrowdedBucket = 16 * kBucketRows;
constexpr float kRatio = 0.8f;
constexpr int kFar = 1 << 20;

[[gnu::always_inline]] inline int Hamming(const std::uint8_t* a, const std::uint8_t* b) {
    std::uint64_t x[4];
    std::uint64_t y[4];
    std::memcpy(x, a, 32);
    std::memcpy(y, b, 32);
    return __builtin_popcountll(x[0] ^ y[0]) + __builtin_popcountll(x[1] ^ y[1]) +
           __builtin_popcountll(x[2] ^ y[2]) + __builtin_popcountll(x[3] ^ y[3]);
}

const bool kHasPopcount = __builtin_cpu_supports("popcnt");

// A small generator of our own: std's distributions differ between library versions.
struct SplitMix {
    std::uint64_t state;
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

template <class Table> std::uint32_t KeyOf(const Table& table, const std::uint8_t* d) {
    std::uint32_t key = 0;
    for (int i = 0; i < table.keyBits; ++i) {
        const int bit = table.bits[i];
        key = (key << 1) | ((d[bit >> 3] >> (bit & 7)) & 1u);
    }
    return key;
}

// One query row against every table: a vote for the nearest row's target when it is clearly
// nearer than the nearest of any other target. Inlined into a popcount and a plain build.
template <class Tables>
[[gnu::always_inline]] inline void ScanTables(const Tables& tables, const cv::Mat& descriptors,
                                              const std::vector<std::int32_t>& owners,
                                              const std::uint8_t* d, std::vector<int>& votes) {
    int best = kFar;
    int bestOwner = -1;
    int other = kFar;
    for (const auto& table : tables) {
        const std::uint32_t key = KeyOf(table, d);
        // A crowded bucket holds a common pattern: slow to scan and no evidence for any target.
        if (table.start[key + 1] - table.start[key] > kCrowdedBucket) {
            continue;
        }
        for (std::uint32_t i = table.start[key]; i < table.start[key + 1]; ++i) {
            const std::uint32_t row = table.rows[i];
            const int dist = Hamming(d, descriptors.ptr<std::uint8_t>(static_cast<int>(row)));
            const int owner = owners[row];
            if (dist < best) {
                if (owner != bestOwner) {
                    other = best;
                }
                best = dist;
                bestOwner = owner;
            } else if (owner != bestOwner && dist < other) {
                other = dist;
            }
        }
    }
    if (bestOwner >= 0 && best <= kMaxDistance &&
        static_cast<float>(best) < kRatio * static_cast<float>(other)) {
        ++votes[bestOwner];
    }
}

} // namespace

std::uint32_t DescriptorIndex::Key(const Table& table, const std::uint8_t* d) {
    return KeyOf(table, d);
}

void DescriptorIndex::Build(const std::vector<const cv::Mat*>& targets) {
    targets_ = static_cast<int>(targets.size());
    descriptors_.release();
    owner_.clear();
    std::vector<cv::Mat> parts;
    for (std::size_t t = 0; t < targets.size(); ++t) {
        const cv::Mat& d = *targets[t];
        if (d.empty() || d.cols != 32 || d.type() != CV_8U) {
            continue;
        }
        const int keep = std::min(d.rows, kIndexedPerTarget);
        cv::Mat sample(keep, 32, CV_8U);
        for (int i = 0; i < keep; ++i) {
            d.row(static_cast<int>(static_cast<long long>(i) * d.rows / keep))
                .copyTo(sample.row(i));
        }
        parts.push_back(sample);
        owner_.insert(owner_.end(), keep, static_cast<std::int32_t>(t));
    }
    if (!parts.empty()) {
        cv::vconcat(parts, descriptors_);
    }
    int keyBits = kMinKeyBits;
    while (keyBits < kMaxKeyBits && (std::size_t{1} << keyBits) * kBucketRows < owner_.size()) {
        ++keyBits;
    }
    SplitMix random{0x5EEDF0110ull};
    const std::uint32_t buckets = 1u << keyBits;
    for (Table& table : tables_) {
        table.keyBits = keyBits;
        std::array<std::uint16_t, 256> order{};
        for (int i = 0; i < 256; ++i) {
            order[i] = static_cast<std::uint16_t>(i);
        }
        for (int i = 0; i < keyBits; ++i) {
            std::swap(order[i], order[i + random.Next() % (256 - i)]);
        }
        std::copy_n(order.begin(), keyBits, table.bits.begin());
        table.start.assign(buckets + 1, 0);
        table.rows.assign(owner_.size(), 0);
        std::vector<std::uint32_t> keys(owner_.size());
        for (std::size_t r = 0; r < owner_.size(); ++r) {
            keys[r] = Key(table, descriptors_.ptr<std::uint8_t>(static_cast<int>(r)));
            ++table.start[keys[r] + 1];
        }
        for (std::uint32_t k = 0; k < buckets; ++k) {
            table.start[k + 1] += table.start[k];
        }
        std::vector<std::uint32_t> fill(table.start.begin(), table.start.end() - 1);
        for (std::size_t r = 0; r < owner_.size(); ++r) {
            table.rows[fill[keys[r]]++] = static_cast<std::uint32_t>(r);
        }
    }
}

__attribute__((target("popcnt"))) void DescriptorIndex::VoteRowFast(const std::uint8_t* d,
                                                                    std::vector<int>& votes) const {
    ScanTables(tables_, descriptors_, owner_, d, votes);
}

void DescriptorIndex::VoteRow(const std::uint8_t* d, std::vector<int>& votes) const {
    ScanTables(tables_, descriptors_, owner_, d, votes);
}

void DescriptorIndex::Vote(const cv::Mat& query, std::vector<int>& votes) const {
    votes.assign(targets_, 0);
    if (owner_.empty() || query.cols != 32 || query.type() != CV_8U) {
        return;
    }
    const int count = std::min(query.rows, kMostQueries);
    for (int i = 0; i < count; ++i) {
        const int q = static_cast<int>(static_cast<long long>(i) * query.rows / count);
        if (kHasPopcount) {
            VoteRowFast(query.ptr<std::uint8_t>(q), votes);
        } else {
            VoteRow(query.ptr<std::uint8_t>(q), votes);
        }
    }
}

} // namespace folio::tracking
