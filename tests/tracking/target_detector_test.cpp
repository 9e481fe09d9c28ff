// The detector's search over a database, one target at a time.
#include "footage_fixtures.h"
#include "tracking/cv_image.h"
#include "tracking/target_detector.h"

#include <gtest/gtest.h>

namespace folio::tracking::testing {
namespace {

// Renders one frame that shows a single cover and builds six models, of which only index 1 is in
// the picture. The tests rely on that index and on the total of six.
class TargetDetectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        FootagePath p = BasePath(3);
        p.targets = {Cover("shown", 33)};
        p.keyframes = {Above(0, 0.01, 0, 0.3)};
        std::string error;
        auto renderer = FootageRenderer::Create(p, error);
        ASSERT_TRUE(renderer) << error;
        Frame frame;
        FrameTruth truth;
        renderer->Render(0, frame, truth);
        // The clone gives gray_ pixels of its own, because `frame` goes away at the end of SetUp.
        gray_ = ToGray(AsMat(frame.View())).clone();
        std::vector<TargetEntry> entries = ForeignCovers(80, 5);
        // The shown cover goes second, between foreign ones, so a search that merely reports the
        // first target would fail.
        entries.insert(entries.begin() + 1, renderer->Targets()[0]);
        models_.resize(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            ASSERT_TRUE(BuildTargetModel(entries[i], {}, models_[i], error)) << error;
        }
    }

    // Needs one eligibility flag per model. Allowing as many finds as there are models keeps a
    // find from ending the search early, and the budget stays at its default.
    TargetDetector::Request Everything() const {
        TargetDetector::Request r;
        r.eligible.assign(models_.size(), true);
        r.mostFound = static_cast<int>(models_.size());
        return r;
    }

    cv::Mat gray_;
    std::vector<TargetModel> models_;
};

TEST_F(TargetDetectorTest, AnUnlimitedSearchTriesEveryTargetOnce) {
    TargetDetector detector;
    std::vector<Detection> found;
    // The detector is reused, so whatever it keeps from one search must neither skip targets nor
    // repeat them in the next. One result per round also shows that `found` is refilled, not
    // appended to.
    for (int round = 0; round < 4; ++round) {
        int searched = 0;
        detector.Search(models_, gray_, {}, Everything(), found, searched);
        EXPECT_EQ(searched, 6);
        ASSERT_EQ(found.size(), 1u) << "round " << round;
        EXPECT_EQ(found[0].target, 1);
    }
}

TEST_F(TargetDetectorTest, ATightBudgetMovesRoundTheDatabase) {
    TargetDetector detector;
    TargetDetector::Request r = Everything();
    // The budget is spent before the first target is finished, yet each call still tries one, so
    // the search moves on however slow the machine is.
    r.budgetMs = 1e-6;
    std::vector<Detection> found;
    std::vector<int> hits;
    for (int pass = 0; pass < 12; ++pass) {
        int searched = 0;
        detector.Search(models_, gray_, {}, r, found, searched);
        EXPECT_EQ(searched, 1);
        if (!found.empty()) {
            hits.push_back(pass);
        }
    }
    // Found within each round of six: first when the index votes for it, else in its turn.
    ASSERT_FALSE(hits.empty());
    // Passes 0 to 5 are the first round of six and 6 to 11 the second, so the target must be found
    // early and then found again.
    EXPECT_LE(hits.front(), 5);
    EXPECT_GE(hits.back(), 6);
}

TEST_F(TargetDetectorTest, IneligibleAndMaskedTargetsAreNotFound) {
    TargetDetector detector;
    TargetDetector::Request r = Everything();
    // Excluding the shown cover leaves five to search, and none of them may be mistaken for it.
    r.eligible[1] = false;
    std::vector<Detection> found;
    int searched = 0;
    detector.Search(models_, gray_, {}, r, found, searched);
    EXPECT_EQ(searched, 5);
    EXPECT_TRUE(found.empty());
    // An all-zero mask of the frame's size leaves no pixel to take features from, unlike the empty
    // mask used above, which hides nothing.
    const cv::Mat hidden = cv::Mat::zeros(gray_.size(), CV_8U);
    detector.Search(models_, gray_, hidden, Everything(), found, searched);
    EXPECT_TRUE(found.empty());
}

} // namespace
} // namespace folio::tracking::testing
