// OpenCV's classic sample pair: the box photographed alone and in a cluttered scene.
#include "tracking/commands.h"
#include "tracking/cv_image.h"
#include "tracking/tracker.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>

namespace folio::tracking {
namespace {

namespace fs = std::filesystem;

const fs::path kData = FOLIO_OPENCV_DATA;

class BoxSceneTest : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so the tests need not check for the
    // images themselves.
    void SetUp() override {
        if (!fs::exists(kData / "box.png") || !fs::exists(kData / "box_in_scene.png")) {
            GTEST_SKIP() << "opencv-doc sample images not installed";
        }
    }
};

// Brightness correlation of the box image with the scene warped back through the outline.
double Agreement(const std::array<Point2, 4>& corners) {
    const cv::Mat box = cv::imread((kData / "box.png").string(), cv::IMREAD_GRAYSCALE);
    const cv::Mat scene = cv::imread((kData / "box_in_scene.png").string(), cv::IMREAD_GRAYSCALE);
    // The outline's corners in the order the tracker must report them: top left, top right, bottom
    // right, bottom left. They lie on the image's outer edges, hence cols and rows rather than
    // cols - 1 and rows - 1.
    const std::vector<cv::Point2f> from{
        {0, 0},
        {static_cast<float>(box.cols), 0},
        {static_cast<float>(box.cols), static_cast<float>(box.rows)},
        {0, static_cast<float>(box.rows)}};
    std::vector<cv::Point2f> to;
    for (const Point2& p : corners) {
        to.emplace_back(p.x, p.y);
    }
    cv::Mat back;
    // The transform maps the outline in the scene onto the box's corners, so the warped result has
    // the size and pose of the box image.
    cv::warpPerspective(scene, back, cv::getPerspectiveTransform(to, from), box.size());
    cv::Mat score;
    // Both images have the same size, so there is just one placement and score is a 1x1 matrix.
    // The normalised coefficient ranges from -1 to 1 and ignores uniform changes in brightness and
    // contrast.
    cv::matchTemplate(back, box, score, cv::TM_CCOEFF_NORMED);
    return score.at<float>(0, 0);
}

TEST_F(BoxSceneTest, TrackerFindsTheBoxInTheScene) {
    // A single frame is processed, so the target must be reported as tracked on its first match.
    TrackerSettings once;
    once.foundFrames = 1;
    Tracker tracker(once);
    TargetEntry box;
    box.name = "box";
    box.image = kData / "box.png";
    std::string error;
    ASSERT_TRUE(tracker.SetTargets({box}, error)) << error;
    cv::Mat scene;
    ASSERT_TRUE(ReadImage(kData / "box_in_scene.png", scene, error));
    const auto& reports = tracker.ProcessFrame(ToFrame(scene), 0);
    ASSERT_TRUE(reports[0].tracked);
    EXPECT_GT(Agreement(reports[0].corners), 0.6);
}

TEST_F(BoxSceneTest, TrackCommandPrintsTheOutlineAndDrawsIt) {
    const fs::path dir = fs::path(::testing::TempDir()) / "box_draw";
    // Removes a frame drawn by an earlier run, which could otherwise satisfy the pixel check
    // below.
    fs::remove_all(dir);
    std::ostringstream out;
    std::ostringstream err;
    const int code = TrackCommand({(kData / "box_in_scene.png").string(), "--target",
                                   (kData / "box.png").string(), "--draw", dir.string()},
                                  out, err);
    ASSERT_EQ(code, 0) << err.str();
    // Parsing the whole output as one JSON value also checks that one image prints one record.
    const auto line = nlohmann::json::parse(out.str());
    ASSERT_EQ(line["targets"].size(), 1u);
    EXPECT_EQ(line["targets"][0]["name"], "box");
    std::array<Point2, 4> corners;
    for (int c = 0; c < 4; ++c) {
        corners[c] = {line["targets"][0]["corners"][c][0].get<float>(),
                      line["targets"][0]["corners"][c][1].get<float>()};
    }
    EXPECT_GT(Agreement(corners), 0.6);
    const cv::Mat drawn = cv::imread((dir / "frame_00000.png").string());
    const cv::Mat scene = cv::imread((kData / "box_in_scene.png").string());
    ASSERT_EQ(drawn.size(), scene.size());
    // The outline is drawn in green along the reported edge.
    const cv::Point mid(cvRound((corners[0].x + corners[1].x) / 2 - 0.5),
                        cvRound((corners[0].y + corners[1].y) / 2 - 0.5));
    // Corners count from the pixel's edge, hence the 0.5 taken off the midpoint: 100.5 means the
    // centre of pixel 100. OpenCV stores blue, green, red, so index 1 is green and index 2 is red.
    const cv::Vec3b pixel = drawn.at<cv::Vec3b>(mid);
    EXPECT_GT(pixel[1], 200);
    EXPECT_LT(pixel[2], 100);
}

} // namespace
} // namespace folio::tracking
