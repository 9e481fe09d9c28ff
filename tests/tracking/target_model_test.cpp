// Building a target from its image, and keeping its features in the cache.
#include "footage/procedural_image.h"
#include "tracking/cv_image.h"
#include "tracking/model_cache.h"
#include "tracking/target_model.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

namespace folio::tracking {
namespace {

namespace fs = std::filesystem;

// Each test works in a directory of its own holding one picture, cover.png. Tests that need a
// cache put it in a subdirectory there, so what one test caches can't answer another's build.
class TargetModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The running test's name is part of the path, which keeps tests apart even when they run
        // at the same time. Clearing the directory first matters as much: a cache left by an
        // earlier run would let a test's first build load features it is meant to compute and
        // write.
        dir_ = fs::path(::testing::TempDir()) /
               ("target_model_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        cv::imwrite((dir_ / "cover.png").string(), MakeCoverImage(8, {600, 800}));
    }

    TargetEntry Entry() const {
        TargetEntry entry;
        entry.name = "cover";
        entry.image = dir_ / "cover.png";
        return entry;
    }

    fs::path dir_;
};

TEST_F(TargetModelTest, LargeImagesAreScaledToTheModelSize) {
    TargetModel model;
    std::string error;
    ASSERT_TRUE(BuildTargetModel(Entry(), {}, model, error)) << error;
    // The 600x800 picture shrinks by 0.8 on both sides, to 480x640, so its 3:4 shape is kept.
    EXPECT_EQ(model.size, cv::Size(480, 640));
    EXPECT_GT(model.features.keypoints.size(), 300u);
    EXPECT_GE(model.trackPoints[0].size(), 60u);
    EXPECT_GE(model.pyramid.size(), 3u);
}

TEST_F(TargetModelTest, SecondBuildReadsTheCachedFeatures) {
    const fs::path cache = dir_ / "cache";
    TargetModel first;
    std::string error;
    ASSERT_TRUE(BuildTargetModel(Entry(), cache, first, error)) << error;
    const fs::path file = CachedFeaturesPath(cache, first);
    ASSERT_TRUE(fs::exists(file));
    // The write time is the witness for the second build: had that build computed the features
    // again and saved them, the time checked below would have moved.
    const auto written = fs::last_write_time(file);

    TargetModel second;
    ASSERT_TRUE(BuildTargetModel(Entry(), cache, second, error));
    EXPECT_EQ(fs::last_write_time(file), written);
    // The counts must match before the descriptors are compared, since cv::norm throws on matrices
    // of different sizes. The Hamming norm counts differing bits, so 0 means identical
    // descriptors.
    ASSERT_EQ(second.features.keypoints.size(), first.features.keypoints.size());
    EXPECT_EQ(cv::norm(second.features.descriptors, first.features.descriptors, cv::NORM_HAMMING),
              0);
    EXPECT_EQ(second.trackPoints[1], first.trackPoints[1]);
}

// A large book opens without decoding its images; the image a verification needs is decoded then,
// and one that changed since the cache was read is not trusted.
TEST_F(TargetModelTest, ACachedModelDecodesItsImageOnlyWhenAsked) {
    const fs::path cache = dir_ / "cache";
    TargetEntry entry = Entry();
    // With a button in the entry, the test can also see that its reference picture is absent after
    // a cached load and filled in by DecodeModelImage.
    entry.buttons = {{"play", 0.1f, 0.8f, 0.4f, 0.9f}};
    TargetModel first;
    std::string error;
    ASSERT_TRUE(BuildTargetModel(entry, cache, first, error)) << error;
    TargetModel lazy;
    ASSERT_TRUE(BuildTargetModel(entry, cache, lazy, error)) << error;
    EXPECT_TRUE(lazy.valid);
    // An empty pyramid in a valid model is the sign that the features came from the cache and the
    // picture was not decoded.
    EXPECT_TRUE(lazy.pyramid.empty());
    EXPECT_EQ(lazy.size, first.size);
    ASSERT_EQ(lazy.buttons.size(), 1u);
    EXPECT_TRUE(lazy.buttons[0].reference.empty());
    ASSERT_TRUE(DecodeModelImage(lazy));
    ASSERT_EQ(lazy.pyramid.size(), first.pyramid.size());
    // NORM_INF is the largest difference of any single pixel value, so 0 means the late decoding
    // gives exactly what the first build had.
    EXPECT_EQ(cv::norm(lazy.pyramid.back(), first.pyramid.back(), cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(lazy.buttons[0].reference, first.buttons[0].reference, cv::NORM_INF), 0);

    // The order matters: the model is loaded while the cache still fits the picture, and only then
    // is the file overwritten. Decoding must notice the change, return false and clear valid, or
    // old features would be paired with new pixels.
    TargetModel stale;
    ASSERT_TRUE(BuildTargetModel(entry, cache, stale, error));
    cv::imwrite((dir_ / "cover.png").string(), MakeCoverImage(9, {600, 800}));
    EXPECT_FALSE(DecodeModelImage(stale));
    EXPECT_FALSE(stale.valid);
}

TEST_F(TargetModelTest, CacheIsKeyedByTheImageContent) {
    const fs::path cache = dir_ / "cache";
    TargetModel a;
    TargetModel b;
    std::string error;
    ASSERT_TRUE(BuildTargetModel(Entry(), cache, a, error));
    // Path and entry stay the same and only the pixels change, so the differing hash and cache
    // path can come only from the content.
    cv::imwrite((dir_ / "cover.png").string(), MakeCoverImage(9, {600, 800}));
    ASSERT_TRUE(BuildTargetModel(Entry(), cache, b, error));
    EXPECT_NE(a.hash, b.hash);
    EXPECT_NE(CachedFeaturesPath(cache, a), CachedFeaturesPath(cache, b));
}

TEST_F(TargetModelTest, DamagedCacheFileIsRebuilt) {
    const fs::path cache = dir_ / "cache";
    TargetModel model;
    std::string error;
    ASSERT_TRUE(BuildTargetModel(Entry(), cache, model, error));
    const fs::path file = CachedFeaturesPath(cache, model);
    const auto size = fs::file_size(file);
    // Garbage, a file cut short (an interrupted copy), one with bytes to spare.
    const std::function<void()> damages[] = {
        [&] { std::ofstream(file, std::ios::trunc) << "not a cache"; },
        [&] { fs::resize_file(file, size / 2); },
        [&] { std::ofstream(file, std::ios::app) << "x"; },
    };
    // Each pass starts from an intact file, because the rebuild at the end of the pass before has
    // restored it to its full size.
    for (const auto& damage : damages) {
        damage();
        // The copy carries what the cache path is derived from, so the load looks at the damaged
        // file, while model stays untouched for the comparison below.
        TargetModel reread = model;
        EXPECT_FALSE(LoadCachedFeatures(cache, reread));
        TargetModel again;
        ASSERT_TRUE(BuildTargetModel(Entry(), cache, again, error)) << error;
        EXPECT_EQ(again.features.keypoints.size(), model.features.keypoints.size());
        EXPECT_EQ(fs::file_size(file), size) << "rewritten";
    }
}

TEST_F(TargetModelTest, BlankImagesAndMissingFilesAreRefused) {
    TargetModel model;
    std::string error;
    TargetEntry blank;
    blank.name = "blank";
    // An even grey has no corners or edges to take features from. The picture is given as pixels,
    // so the error can only name the entry, not a file.
    blank.pixels = ToFrame(cv::Mat(200, 200, CV_8UC3, cv::Scalar(128, 128, 128)));
    EXPECT_FALSE(BuildTargetModel(blank, {}, model, error));
    EXPECT_NE(error.find("blank"), std::string::npos);
    TargetEntry missing;
    missing.image = dir_ / "nope.png";
    EXPECT_FALSE(BuildTargetModel(missing, {}, model, error));
    EXPECT_NE(error.find("nope.png"), std::string::npos);
}

// A few header bytes can declare a picture larger than memory; the size is checked before any
// decoding, and formats whose size cannot be read that way are refused.
TEST_F(TargetModelTest, ImagesDeclaringTooManyPixelsOrOtherFormatsAreRefused) {
    // The length is passed explicitly because the header contains zero bytes, at the first of
    // which a plain C string would end.
    const std::string pngHead("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x02",
                              26);
    // The product of these sides is about 1.8e19, too big for a signed 64-bit integer, so a
    // careless pixel count could wrap around and pass the limit.
    const std::string pngMaxHead(
        "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\xff\xff\xff\xff\xff\xff\xff\xff\x08\x02", 26);
    // 60000x60000 is 3.6e9 pixels, which overflows a signed 32-bit count.
    const std::string jpegHead("\xff\xd8\xff\xc0\0\x11\x08\xea\x60\xea\x60\x03", 12);
    cv::imwrite((dir_ / "small.bmp").string(), MakeCoverImage(8, {60, 80}));
    struct Case {
        std::string file;
        std::string bytes; // empty: keep the file as written
        std::string errorPart;
    };
    const Case cases[] = {
        {"huge.png", pngHead + std::string(64, '\0'),
         "image of 100000x100000 pixels (at most 67108864)"},
        {"widest.png", pngMaxHead + std::string(64, '\0'), "4294967295x4294967295 pixels"},
        {"huge.jpg", jpegHead + std::string(64, '\0'), "image of 60000x60000 pixels"},
        {"small.bmp", "", "small.bmp: not a PNG or JPEG image"},
        {"cut.png", pngHead.substr(0, 14), "not a PNG or JPEG image"},
    };
    for (const auto& c : cases) {
        // Binary mode keeps the line-end bytes of the PNG signature as they are. The temporary
        // stream closes at the end of the statement, so the file is complete before it is read.
        if (!c.bytes.empty())
            std::ofstream(dir_ / c.file, std::ios::binary) << c.bytes;
        TargetEntry entry;
        entry.image = dir_ / c.file;
        TargetModel model;
        std::string error;
        EXPECT_FALSE(BuildTargetModel(entry, {}, model, error)) << c.file;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        cv::Mat image;
        EXPECT_FALSE(ReadImage(dir_ / c.file, image, error)) << c.file;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
}

} // namespace
} // namespace folio::tracking
