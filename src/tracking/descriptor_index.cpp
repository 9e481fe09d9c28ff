#include "tracking/descriptor_index.h"

#include <algorithm>
#include <cstring>

namespace folio::tracking {
namespace {

constexpr int kMaxDistance = 64;
constexpr float kRatio = 0.8f;
constexpr int kFar = 1 << 20;

inline int Hamming(const std::uint8_t* a, const std::uint8_t* b) {
    std::uint64_t x[4];
    std::uint64_t y[4];
    std::memcpy(x, a, 32);
    std::memcpy(y, b, 32);
    return __builtin_popcountll(x[0] ^ y[0]) + __builtin_popcountll(x[1] ^ y[1]) +
           __builtin_popcountll(x[2] ^ y[2]) + __builtin_popcountll(x[3] ^ y[3]);
}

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

} // namespace

std::uint32_t DescriptorIndex::Key(const Table& table, const std::uint8_t* d) {
    std::uint32_t key = 0;
    for (int i = 0; i < kKeyBits; ++i) {
        const int bit = table.bits[i];
        key = (key << 1) | ((d[bit >> 3] >> (bit & 7)) & 1u);
    }
    return key;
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
        parts.push_back(d);
        owner_.insert(owner_.end(), d.rows, static_cast<std::int32_t>(t));
    }
    if (!parts.empty()) {
        cv::vconcat(parts, descriptors_);
    }
    SplitMix random{0x5EEDF0110ull};
    const std::uint32_t buckets = 1u << kKeyBits;
    for (Table& table : tables_) {
        std::array<std::uint16_t, 256> order{};
        for (int i = 0; i < 256; ++i) {
            order[i] = static_cast<std::uint16_t>(i);
        }
        for (int i = 0; i < kKeyBits; ++i) {
            std::swap(order[i], order[i + random.Next() % (256 - i)]);
        }
        std::copy_n(order.begin(), kKeyBits, table.bits.begin());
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

void DescriptorIndex::Vote(const cv::Mat& query, std::vector<int>& votes) const {
    votes.assign(targets_, 0);
    if (owner_.empty() || query.cols != 32 || query.type() != CV_8U) {
        return;
    }
    for (int q = 0; q < query.rows; ++q) {
        const std::uint8_t* d = query.ptr<std::uint8_t>(q);
        int best = kFar;
        int bestOwner = -1;
        int other = kFar; // nearest of any target but the best's
        for (const Table& table : tables_) {
            const std::uint32_t key = Key(table, d);
            for (std::uint32_t i = table.start[key]; i < table.start[key + 1]; ++i) {
                const std::uint32_t row = table.rows[i];
                const int dist = Hamming(d, descriptors_.ptr<std::uint8_t>(static_cast<int>(row)));
                const int owner = owner_[row];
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
}

} // namespace folio::tracking
