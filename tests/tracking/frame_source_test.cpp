// Frame sources, fed by footage written to disk.
#include "footage/footage_writer.h"
#include "footage_fixtures.h"
#include "tracking/frame_source.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace folio::tracking::testing {
namespace {

namespace fs = std::filesystem;

// Clears what an earlier run left, since stale images in a folder would change the frame count.
// The path is not created here: the footage writer or the test has to do that.
fs::path TempPath(const std::string& name) {
    const fs::path p = fs::path(::testing::TempDir()) / ("frame_source_" + name);
    fs::remove_all(p);
    return p;
}

FootagePath FiveFrames() {
    FootagePath p = BasePath(2);
    p.targets = {Cover("cover", 2)};
    // Frames at 0, 1/30, 2/30, 3/30 and 4/30 s: both end keyframes count, which makes five.
    p.keyframes = {Above(0, 0, 0, 0.3), Above(4 / 30.0, 0.01, 0, 0.3)};
    return p;
}

// Reads until Next fails, so the source must be one that ends. Callers inspect `last` afterwards
// and so rely on the failing call leaving the last frame in place.
std::vector<double> ReadAll(FrameSource& source, Frame& last) {
    std::vector<double> times;
    double t = 0;
    while (source.Next(last, t)) {
        times.push_back(t);
    }
    return times;
}

TEST(FrameSourceTest, ImageFolderGivesFramesInNameOrderAtItsRate) {
    const fs::path dir = TempPath("folder");
    std::string error;
    ASSERT_TRUE(WriteFootage(FiveFrames(), dir, error)) << error;
    // A rate of 25 differs on purpose from the footage's 30: the fifth frame must be at 4/25 =
    // 0.16 s, not 0.133 s, which shows that the argument sets the times.
    auto source = FrameSource::Open(dir.string(), error, 25);
    ASSERT_TRUE(source) << error;
    EXPECT_FALSE(source->IsLive());
    EXPECT_EQ(source->FrameCount(), 5);
    Frame frame;
    const std::vector<double> times = ReadAll(*source, frame);
    ASSERT_EQ(times.size(), 5u);
    EXPECT_DOUBLE_EQ(times[4], 4 / 25.0);
    EXPECT_EQ(frame.width, 640);
    EXPECT_EQ(frame.channels, 3);

    std::ifstream in(TruthFileFor(dir));
    const auto truth = nlohmann::json::parse(in);
    EXPECT_EQ(truth["format"], "folio-footage-truth/1");
    ASSERT_EQ(truth["frames"].size(), 5u);
    EXPECT_EQ(truth["frames"][0]["targets"][0]["name"], "cover");
    EXPECT_EQ(truth["frames"][0]["targets"][0]["corners"].size(), 4u);
}

TEST(FrameSourceTest, VideoFileTimesComeFromItsFrameRate) {
    const fs::path video = TempPath("video") / "clip.avi";
    std::string error;
    ASSERT_TRUE(WriteFootage(FiveFrames(), video, error)) << error;
    // For a video the truth lies beside the clip, under its name with the extension replaced.
    EXPECT_TRUE(fs::exists(video.parent_path() / "clip.truth.json"));
    // No rate is passed, so the fourth frame's 0.1 s has to come from the 30 frames per second
    // stored in the file.
    auto source = FrameSource::Open(video.string(), error);
    ASSERT_TRUE(source) << error;
    Frame frame;
    const std::vector<double> times = ReadAll(*source, frame);
    ASSERT_EQ(times.size(), 5u);
    EXPECT_NEAR(times[3], 3 / 30.0, 1e-9);
    EXPECT_EQ(frame.height, 480);
}

TEST(FrameSourceTest, SingleImageIsOneFrame) {
    const fs::path dir = TempPath("single");
    std::string error;
    ASSERT_TRUE(WriteFootage(FiveFrames(), dir, error, 1));
    // Naming an image file instead of its folder must give a source of exactly one frame.
    auto source = FrameSource::Open((dir / "frame_00000.png").string(), error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->FrameCount(), 1);
}

TEST(FrameSourceTest, SourcesThatCannotOpenSaySo) {
    const fs::path empty = TempPath("empty");
    // The folder has to exist, or this case would repeat the missing file instead of testing a
    // folder without images.
    fs::create_directories(empty);
    for (const std::string& bad :
         {std::string("/nonexistent/clip.avi"), empty.string(), std::string("/dev/video99")}) {
        // Declared inside the loop so that a message from an earlier source cannot satisfy the
        // check, which wants the failing path named in the error.
        std::string error;
        EXPECT_FALSE(FrameSource::Open(bad, error)) << bad;
        EXPECT_NE(error.find(bad), std::string::npos) << error;
    }
}

} // namespace
} // namespace folio::tracking::testing
