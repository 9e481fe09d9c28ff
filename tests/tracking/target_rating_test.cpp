// Rating target images before a book ships.
#include "footage/procedural_image.h"
#include "tracking/cv_image.h"
#include "tracking/target_rating.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace folio::tracking {
namespace {

// Hands the picture over as pixels, so these ratings depend on no file.
TargetRating Rate(const cv::Mat& image) {
    TargetEntry entry;
    entry.name = "image";
    entry.pixels = ToFrame(image);
    return RateTarget(entry);
}

TEST(TargetRatingTest, TexturedCoverRatesWell) {
    const TargetRating r = Rate(MakeCoverImage(1));
    EXPECT_TRUE(r.readable);
    EXPECT_FALSE(r.poor) << r.reason;
    EXPECT_GE(r.score, 70);
    EXPECT_GT(r.coverage, 0.6);
}

TEST(TargetRatingTest, NearlyBlankCardHasFewFeatures) {
    const TargetRating r = Rate(MakePlainImage(1));
    EXPECT_TRUE(r.poor);
    EXPECT_NE(r.reason.find("few features"), std::string::npos) << r.reason;
}

TEST(TargetRatingTest, TextureInOneCornerCoversTooLittle) {
    // The patch fills 160x200 of 480x640 pixels, about a tenth of the card, and the rest is one
    // flat colour. Its texture is the same kind as a good cover's, so the reason must be where the
    // features lie, not how few there are.
    cv::Mat image(640, 480, CV_8UC3, cv::Scalar(200, 210, 220));
    MakeCoverImage(2, {160, 200}).copyTo(image(cv::Rect(0, 0, 160, 200)));
    const TargetRating r = Rate(image);
    EXPECT_TRUE(r.poor);
    EXPECT_NE(r.reason.find("cover only"), std::string::npos) << r.reason;
}

TEST(TargetRatingTest, RepeatedTilesAreNotDistinct) {
    const cv::Mat tile = MakeCoverImage(3, {60, 60});
    cv::Mat image;
    // Ten rows of eight tiles make a 480x600 picture in which a feature of one tile has
    // look-alikes in the 79 others, so a match can't tell which place it belongs to.
    cv::repeat(tile, 10, 8, image);
    const TargetRating r = Rate(image);
    EXPECT_TRUE(r.poor);
    EXPECT_NE(r.reason.find("repetitive"), std::string::npos) << r.reason;
}

TEST(TargetRatingTest, UnreadableFileIsSaidSo) {
    // This goes through the overload that takes a path, and the reason must name that path.
    const TargetRating r = RateTarget(std::filesystem::path("/nonexistent/page.png"));
    EXPECT_FALSE(r.readable);
    EXPECT_NE(r.reason.find("/nonexistent/page.png"), std::string::npos);
}

} // namespace
} // namespace folio::tracking
