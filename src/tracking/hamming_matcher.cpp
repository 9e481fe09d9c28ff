/*
 * Compares each requested query row against every train row by counting differing bits.
 * MatchDescriptors checks the shapes and picks the rows, MatchRow applies the rule, and Scan finds
 * the nearest and the runner-up. Scan is compiled twice, and a flag set once at startup picks the
 * variant; nothing else is kept between calls.
 */
#include "tracking/hamming_matcher.h"

#include "tracking/popcount_dispatch.h"

#include <cstdint>
#include <cstring>

namespace folio::tracking {
namespace {

// Distances reach at most 256, so any row beats the starting values. If all rows share one spot,
// `second` stays at 1 << 20 and the default ratio cannot reject the match.
struct Nearest {
    int best = 1 << 20;
    int second = 1 << 20;
    int index = -1;
};

inline void Load(const std::uint8_t* p, std::uint64_t (&w)[4]) {
    std::memcpy(w, p, 32);
}

// Inlined into both scanners below, so one of them gets the popcount instruction.
// `second` is the nearest of any spot other than the best's.
[[gnu::always_inline]] inline Nearest Scan(const std::uint8_t* q, const cv::Mat& train,
                                           const int* spots) {
    std::uint64_t a[4];
    Load(q, a);
    Nearest n;
    int bestSpot = -1;
    for (int j = 0; j < train.rows; ++j) {
        std::uint64_t b[4];
        Load(train.ptr<std::uint8_t>(j), b);
        const int d = __builtin_popcountll(a[0] ^ b[0]) + __builtin_popcountll(a[1] ^ b[1]) +
                      __builtin_popcountll(a[2] ^ b[2]) + __builtin_popcountll(a[3] ^ b[3]);
        // Such a row can change neither result. On equal distances the earlier row stays the best.
        if (d >= n.second) {
            continue;
        }
        const int spot = spots != nullptr ? spots[j] : j;
        if (d < n.best) {
            // The old best becomes the runner-up only if it lies in another spot. Distances 30 and
            // 20 in spot 1, then 40 in spot 2, end as best 20, second 40.
            if (spot != bestSpot) {
                n.second = n.best;
            }
            n.best = d;
            n.index = j;
            bestSpot = spot;
        } else if (spot != bestSpot) {
            n.second = d;
        }
    }
    return n;
}

FOLIO_POPCNT_TARGET Nearest ScanFast(const std::uint8_t* q, const cv::Mat& train,
                                     const int* spots) {
    return Scan(q, train, spots);
}

Nearest ScanGeneric(const std::uint8_t* q, const cv::Mat& train, const int* spots) {
    return Scan(q, train, spots);
}

const bool kHasPopcount = CpuHasPopcount();

void MatchRow(const cv::Mat& query, int row, const cv::Mat& train, const MatchRule& rule,
              std::vector<FeatureMatch>& matches) {
    const std::uint8_t* q = query.ptr<std::uint8_t>(row);
    // A list whose length differs from the row count is ignored, since Scan indexes it by train
    // row.
    const int* spots = rule.spots != nullptr && static_cast<int>(rule.spots->size()) == train.rows
                           ? rule.spots->data()
                           : nullptr;
    const Nearest n = kHasPopcount ? ScanFast(q, train, spots) : ScanGeneric(q, train, spots);
    if (n.index < 0 || n.best > rule.maxDistance) {
        return;
    }
    // With ratio 0.8 and a second of 50, a best of 39 passes and 40 fails. Two spots both at
    // distance 0 reject each other.
    if (static_cast<float>(n.best) >= rule.ratio * static_cast<float>(n.second)) {
        return;
    }
    matches.push_back({row, n.index, n.best});
}

} // namespace

int HammingDistance(const std::uint8_t* a, const std::uint8_t* b) {
    std::uint64_t x[4];
    std::uint64_t y[4];
    Load(a, x);
    Load(b, y);
    return __builtin_popcountll(x[0] ^ y[0]) + __builtin_popcountll(x[1] ^ y[1]) +
           __builtin_popcountll(x[2] ^ y[2]) + __builtin_popcountll(x[3] ^ y[3]);
}

void MatchDescriptors(const cv::Mat& query, const cv::Mat& train, const std::vector<int>& rows,
                      const MatchRule& rule, std::vector<FeatureMatch>& matches) {
    if (query.empty() || train.empty()) {
        return;
    }
    // Scan reads 32 bytes from each row without checking.
    CV_Assert(query.cols == 32 && train.cols == 32 && query.type() == CV_8U &&
              train.type() == CV_8U);
    if (rows.empty()) {
        for (int i = 0; i < query.rows; ++i) {
            MatchRow(query, i, train, rule, matches);
        }
        return;
    }
    // A row listed twice gives its match twice.
    for (int i : rows) {
        MatchRow(query, i, train, rule, matches);
    }
}

} // namespace folio::tracking
