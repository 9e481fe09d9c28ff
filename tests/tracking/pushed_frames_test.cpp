// Pictures a host pushes in: the buffer it fills, the newest-only hand-over, the channel order
// the tracker reads.
#include "tracking/pushed_frames.h"

#include <gtest/gtest.h>

namespace folio::tracking {
namespace {

TEST(PushedFramesTest, TheBufferStaysWhileTheSizeDoes) {
    PushedFrames frames;
    std::uint8_t* first = frames.Buffer(4, 2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(frames.Buffer(4, 2), first);
    EXPECT_EQ(frames.Buffer(0, 2), nullptr);
    ASSERT_TRUE(frames.Commit(4, 2, 0.5));
    // A new size is a new camera mode: what was committed at the old one is gone.
    frames.Buffer(2, 2);
    EXPECT_FALSE(frames.HasPicture());
    EXPECT_FALSE(frames.Commit(4, 2, 1.0)) << "committed at a size the buffer does not have";
    EXPECT_FALSE(frames.HasPicture());
}

TEST(PushedFramesTest, TakesTheNewestPictureOnceInGray) {
    PushedFrames frames;
    Frame frame;
    double time = -1;
    EXPECT_FALSE(frames.Take(frame, time)) << "nothing pushed yet";
    std::uint8_t* p = frames.Buffer(2, 1);
    const std::uint8_t older[] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::copy(std::begin(older), std::end(older), p);
    ASSERT_TRUE(frames.Commit(2, 1, 0.1));
    const std::uint8_t newer[] = {10, 20, 30, 255, 40, 50, 60, 128};
    std::copy(std::begin(newer), std::end(newer), p);
    ASSERT_TRUE(frames.Commit(2, 1, 0.2));

    ASSERT_TRUE(frames.Take(frame, time));
    EXPECT_DOUBLE_EQ(time, 0.2);
    EXPECT_EQ(frame.width, 2);
    EXPECT_EQ(frame.height, 1);
    EXPECT_EQ(frame.channels, 1);
    // OpenCV's weights and rounding: 18.65 and 48.65 round down, as cvtColor does.
    EXPECT_EQ(frame.pixels, (std::vector<std::uint8_t>{18, 48}));
    EXPECT_EQ(frames.Rgba()[4], 40) << "the colours stay for the background";
    EXPECT_FALSE(frames.Take(frame, time)) << "a picture is handed over once";
}

} // namespace
} // namespace folio::tracking
