// Smoothing: still values calm down, moving values are followed without lag.
#include "tracking/one_euro_filter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace folio::tracking {
namespace {

constexpr double kFps = 30;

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

// The noise is learned, so a tracker's hundredth-of-a-pixel jitter is calmed as well as a
// half-pixel one.
TEST(OneEuroFilterTest, CalmsJitterOfAStillPoint) {
    for (double sigma : {0.5, 0.02}) {
        SCOPED_TRACE(sigma);
        OneEuroFilter filter(SmoothingParams(0.5));
        std::mt19937 rng(1);
        std::normal_distribution<double> noise(0, sigma);
        std::vector<double> raw;
        std::vector<double> out;
        for (int i = 0; i < 300; ++i) {
            const double x = 100 + noise(rng);
            const double y = filter.Filter({x}, i / kFps)[0];
            if (i > 30) {
                raw.push_back(x);
                out.push_back(y);
            }
        }
        EXPECT_LT(StdDev(out), 0.6 * StdDev(raw));
    }
}

struct SteadyCase {
    double smoothing;
    double speed; // pixels per second
    double noise; // pixels
    double mostLag;
};

// Mean lag over the second second of a steady pan. A slow pan in faint noise must not fall into
// the dead zone that a half-pixel noise would need.
TEST(OneEuroFilterTest, FollowsSteadyMotionWithLittleLag) {
    const SteadyCase cases[] = {
        {0.5, 500, 0, 0.05}, {0.5, 20, 0, 0.05}, {0.5, 5, 0.02, 0.05},
        {0.5, 60, 0.5, 0.2}, {1.0, 500, 0, 0.1}, {0.25, 500, 0, 0.05},
    };
    for (const SteadyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "smoothing " << c.smoothing << ", " << c.speed
                                        << " px/s, noise " << c.noise);
        OneEuroFilter filter(SmoothingParams(c.smoothing));
        std::mt19937 rng(2);
        std::normal_distribution<double> noise(0, 1);
        double lag = 0;
        for (int i = 0; i < 60; ++i) {
            const double x = c.speed * i / kFps;
            const double y = filter.Filter({x + c.noise * noise(rng)}, i / kFps)[0];
            if (i >= 30) {
                lag += (x - y) / 30;
            }
        }
        EXPECT_LT(std::abs(lag), c.mostLag);
    }
}

// A jittering point at rest jumps (a page slid by hand) or starts a fast pan: two frames later
// the filter has caught up and stays there, at every strength. The jump must not be taken for
// noise, or the dead zone it widens would hold the filter back.
TEST(OneEuroFilterTest, CatchesUpRightAfterASuddenJumpOrStart) {
    for (double smoothing : {0.25, 0.5, 1.0}) {
        for (bool pan : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "smoothing " << smoothing << (pan ? ", pan" : ", jump"));
            OneEuroFilter filter(SmoothingParams(smoothing));
            std::mt19937 rng(3);
            std::normal_distribution<double> noise(0, 0.2);
            double worst = 0;
            for (int i = 0; i < 120; ++i) {
                const double moved = i < 60 ? 0 : pan ? 300 * (i - 60) / kFps : 20;
                const double x = 100 + moved;
                const double jitter = i < 60 ? noise(rng) : 0;
                const double y = filter.Filter({x + jitter}, i / kFps)[0];
                if (i >= 62) {
                    worst = std::max(worst, std::abs(x - y));
                }
            }
            EXPECT_LT(worst, 0.2);
        }
    }
}

struct StopCase {
    const char* what;
    double speed;      // pixels per second before the stop
    double easeFrames; // frames of slowing down, 0.5 for a sudden stop
    int foundFrames;   // frames the filter sees before the stop (0: from the start of the pan)
    double noise;      // pixels at rest
    double blurNoise;  // more noise per pixel per second of speed
};

// Four corners pan, slow down and stop: three frames (100 ms) after the stop the drawn corners
// are within a pixel of their rest and then calm down. A target found while it still slows down
// must not take that deceleration for noise.
TEST(OneEuroFilterTest, SettlesWithinThreeFramesOfAStop) {
    const StopCase cases[] = {
        {"eased stop", 300, 15, 0, 0.05, 0},
        {"sudden stop", 300, 0.5, 0, 0.05, 0},
        {"slow creep to rest", 20, 15, 0, 0.05, 0},
        {"blurred while moving", 400, 9, 0, 0.05, 0.004},
        {"found while slowing down", 1000, 3, 3, 0.02, 0},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        OneEuroFilter filter(SmoothingParams(0.5));
        std::mt19937 rng(4);
        std::normal_distribution<double> noise(0, 1);
        const int stop = 45;
        const int first = c.foundFrames > 0 ? stop - c.foundFrames : 0;
        double x = 0;
        double worst = 0;
        std::vector<double> still;
        for (int i = 0; i < stop + 60; ++i) {
            const int left = stop - i;
            const double speed =
                left <= 0 ? 0 : c.speed * std::min(1.0, (left - 0.5) / c.easeFrames);
            x += speed / kFps;
            std::vector<double> corners(8);
            for (std::size_t k = 0; k < corners.size(); ++k) {
                const double sigma = c.noise + c.blurNoise * speed;
                corners[k] = x + 40.0 * (k % 2) + sigma * noise(rng);
            }
            if (i < first) {
                continue;
            }
            const double y = filter.Filter(corners, i / kFps)[0];
            if (i >= stop + 3) {
                worst = std::max(worst, std::abs(y - x));
            }
            if (i >= stop + 15) {
                still.push_back(y);
            }
        }
        EXPECT_LT(worst, 1.0);
        EXPECT_LT(StdDev(still), 0.03);
    }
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
