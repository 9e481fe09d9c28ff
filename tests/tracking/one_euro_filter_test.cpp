// Smoothing: still values calm down, moving values are followed without lag.
#include "tracking/one_euro_filter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace folio::tracking {
namespace {

double StdDev(const std::vector<double>& v) {
    double mean = 0;
    for (double x : v) {
        mean += x;
    }
    mean /= v.size();
    double var = 0;
    for (double x : v) {
        var += (x - mean) * (x - mean);
    }
    return std::sqrt(var / v.size());
}

TEST(OneEuroFilterTest, CalmsJitterOfAStillPoint) {
    OneEuroFilter filter(SmoothingParams(0.5));
    std::mt19937 rng(1);
    std::normal_distribution<double> noise(0, 0.5);
    std::vector<double> raw;
    std::vector<double> out;
    for (int i = 0; i < 300; ++i) {
        const double x = 100 + noise(rng);
        const double y = filter.Filter({x}, i / 30.0)[0];
        if (i > 30) {
            raw.push_back(x);
            out.push_back(y);
        }
    }
    EXPECT_LT(StdDev(out), 0.6 * StdDev(raw));
}

TEST(OneEuroFilterTest, FollowsAFastPanWithLittleLag) {
    OneEuroFilter filter(SmoothingParams(0.5));
    double lag = 0;
    for (int i = 0; i < 60; ++i) {
        const double x = 500.0 * i / 30; // 500 pixels per second
        lag = x - filter.Filter({x}, i / 30.0)[0];
    }
    EXPECT_LT(std::abs(lag), 0.5);
}

TEST(OneEuroFilterTest, ZeroSmoothingPassesValuesThrough) {
    OneEuroFilter filter(SmoothingParams(0));
    filter.Filter({1, 2}, 0);
    const auto& out = filter.Filter({7, -3}, 1 / 30.0);
    EXPECT_DOUBLE_EQ(out[0], 7);
    EXPECT_DOUBLE_EQ(out[1], -3);
}

TEST(OneEuroFilterTest, ResetStartsFromTheNextValue) {
    OneEuroFilter filter(SmoothingParams(1));
    filter.Filter({0}, 0);
    filter.Filter({0}, 1 / 30.0);
    filter.Reset();
    EXPECT_DOUBLE_EQ(filter.Filter({42}, 2 / 30.0)[0], 42);
}

} // namespace
} // namespace folio::tracking
