// The float-to-text fallback gives what std::to_chars gives, wherever the library has it.
#include "platform/compat/shortest_decimal.h"

#include <charconv>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace folio {
namespace {

TEST(ShortestDecimalTest, MatchesToChars) {
    const float cases[] = {0.0f,
                           -0.0f,
                           0.1f,
                           1.0f / 3,
                           -2.5f,
                           16777216.0f,
                           16777217.0f,
                           1e-7f,
                           123456.789f,
                           0.3f + 0.6f,
                           std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::min(),
                           std::numeric_limits<float>::denorm_min(),
                           std::nextafter(1.0f, 2.0f)};
    for (float f : cases) {
        char expected[32];
        auto r = std::to_chars(expected, expected + sizeof expected, f);
        ASSERT_EQ(r.ec, std::errc());
        // Equal as numbers: the two may spell an exponent differently (1e-07, 1e-7).
        const std::string text = ShortestDecimal(f);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr),
                  std::strtod(std::string(expected, r.ptr).c_str(), nullptr))
            << text << " for " << std::string(expected, r.ptr);
    }
}

} // namespace
} // namespace folio
