// Recognition of real photographs printed as pages, on a small set of composed frames (the full
// table, beside ORB and AKAZE, is the PhotoRecognition benchmark).
#include "footage/photo_evaluation.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace folio::tracking {
namespace {

TEST(PhotoRecognitionTest, FindsPrintedPhotosWithoutFalseReports) {
    PhotoSet set;
    std::string error;
    if (!MakePhotoSet(FOLIO_OPENCV_DATA, 16, 17, set, error)) {
        GTEST_SKIP() << "opencv-doc sample images not installed: " << error;
    }
    const PhotoScore score = ScorePhotos(set, TrackerPhotoDetector(set));
    const std::string table = PhotoTable({"Folio"}, {score});
    EXPECT_EQ(score.falseReports, 0) << table;
    EXPECT_GE(score.Group("all").Rate(), 0.6) << table;
    EXPECT_LE(score.medianCornerError, 0.5) << table;
}

} // namespace
} // namespace folio::tracking
