// A printed button's area compared with the target image.
#include "footage/procedural_image.h"
#include "tracking/button_watch.h"
#include "tracking/cv_image.h"
#include "tracking/target_model.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace folio::tracking {
namespace {

// Builds one target model from a generated cover with a single button, then hands altered grey
// copies of that cover to the button check as if they were camera frames. Three tests judge single
// frames through Examine; the last feeds a sequence to a ButtonWatch, whose state carries over
// from step to step.
class ButtonWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        image_ = MakeCoverImage(4);
        TargetEntry entry;
        entry.name = "cover";
        entry.pixels = ToFrame(image_);
        entry.buttons = {{"play", 0.1f, 0.78f, 0.35f, 0.92f}};
        std::string error;
        // A fatal failure here keeps the test body from running, so buttons[0] is indexed only on
        // a model that was built.
        ASSERT_TRUE(BuildTargetModel(entry, {}, model_, error)) << error;
        cv::cvtColor(image_, gray_, cv::COLOR_BGR2GRAY);
    }

    // The cover as the camera sees it: the same pixels, so the homography is the identity.
    CoverEvidence Examine(const cv::Mat& frame, double gain) {
        return ExamineButton(model_.buttons[0], frame, cv::Matx33d::eye(), gain);
    }

    // The entry gives the button by its corners, this by size: 0.35 - 0.1 = 0.25 wide and 0.92 -
    // 0.78 = 0.14 high.
    cv::Rect ButtonRect() const {
        return {cvRound(0.1 * gray_.cols), cvRound(0.78 * gray_.rows), cvRound(0.25 * gray_.cols),
                cvRound(0.14 * gray_.rows)};
    }

    cv::Mat image_;
    cv::Mat gray_;
    TargetModel model_;
};

TEST_F(ButtonWatchTest, UncoveredAreaIsClearUnderAnyPageBrightness) {
    for (double light : {1.0, 0.4, 0.7, 1.25}) {
        cv::Mat lit;
        gray_.convertTo(lit, -1, light);
        EXPECT_EQ(Examine(lit, light), CoverEvidence::Clear) << "light " << light;
    }
}

TEST_F(ButtonWatchTest, FingerOverTheAreaIsCovered) {
    cv::Mat frame = gray_.clone();
    const cv::Rect r = ButtonRect();
    // The second half-axis is the full button height, so the ellipse runs past the top and bottom
    // edges but leaves the area's corners showing.
    cv::ellipse(frame, (r.tl() + r.br()) / 2, cv::Size(r.width / 2, r.height), 0, 0, 360,
                cv::Scalar(165), cv::FILLED, cv::LINE_AA);
    EXPECT_EQ(Examine(frame, 1.0), CoverEvidence::Covered);
}

TEST_F(ButtonWatchTest, AreaOutsideTheFrameGivesNoEvidence) {
    // Keeps the rows above 0.75 of the height; the button starts at 0.78, so none of it is in the
    // frame.
    const cv::Mat cropped = gray_(cv::Rect(0, 0, gray_.cols, gray_.rows * 3 / 4)).clone();
    EXPECT_EQ(Examine(cropped, 1.0), CoverEvidence::Unknown);
}

TEST_F(ButtonWatchTest, PressAndReleaseNeedConsecutiveFrames) {
    cv::Mat covered = gray_.clone();
    covered(ButtonRect()).setTo(cv::Scalar(170));
    ButtonWatch watch;
    const auto step = [&](const cv::Mat& frame) {
        // The final 3 is the run of agreeing frames needed to change state, in either direction.
        watch.Update(model_.buttons, frame, cv::Matx33d::eye(), 1.0, 3);
        return static_cast<bool>(watch.Pressed()[0]);
    };
    EXPECT_FALSE(step(covered));
    EXPECT_FALSE(step(covered));
    EXPECT_FALSE(step(gray_)) << "one clear frame restarts the count";
    EXPECT_FALSE(step(covered));
    EXPECT_FALSE(step(covered));
    EXPECT_TRUE(step(covered));
    // Release is counted likewise: two clear frames still report pressed, the third lets go.
    EXPECT_TRUE(step(gray_));
    EXPECT_TRUE(step(gray_));
    EXPECT_FALSE(step(gray_));
}

} // namespace
} // namespace folio::tracking
