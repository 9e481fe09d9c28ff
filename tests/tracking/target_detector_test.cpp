// The detector's search over a database, one target at a time.
#include "footage_fixtures.h"
#include "tracking/cv_image.h"
#include "tracking/model_cache.h"
#include "tracking/quad_check.h"
#include "tracking/target_detector.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace folio::tracking::testing {
namespace {

// The cover seen from a camera at `camera`, looking straight down at `lookAt` on the desk.
cv::Mat RenderCover(Vec3 camera, Vec3 lookAt, std::vector<TargetEntry>* targets = nullptr,
                    TargetTruth* truth = nullptr) {
    FootagePath p = BasePath(3);
    p.targets = {Cover("shown", 33)};
    p.keyframes = {CameraKey(0, camera, lookAt)};
    std::string error;
    auto renderer = FootageRenderer::Create(p, error);
    EXPECT_TRUE(renderer) << error;
    if (!renderer) {
        return {};
    }
    Frame frame;
    FrameTruth frameTruth;
    renderer->Render(0, frame, frameTruth);
    if (targets != nullptr) {
        *targets = renderer->Targets();
    }
    if (truth != nullptr) {
        *truth = frameTruth.targets[0];
    }
    return ToGray(AsMat(frame.View())).clone();
}

class TargetDetectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<TargetEntry> shown;
        gray_ = RenderCover({0.01, 0, 0.3}, {0.01, 0, 0}, &shown);
        ASSERT_FALSE(gray_.empty());
        std::string error;
        std::vector<TargetEntry> entries = ForeignCovers(80, 5);
        entries.insert(entries.begin() + 1, shown[0]);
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

// The index over the models is kept in the cache folder: read back by the next detector, and a
// damaged file is replaced by a sound one; the search finds the cover either way.
TEST_F(TargetDetectorTest, KeepsItsIndexInTheCacheFolder) {
    const std::filesystem::path cache =
        std::filesystem::temp_directory_path() / ("folio_index_cache_" + std::to_string(getpid()));
    std::filesystem::remove_all(cache);
    const std::filesystem::path file = CachedIndexPath(cache, models_);
    const auto findsTheCover = [&](TargetDetector& detector) {
        std::vector<Detection> found;
        int searched = 0;
        detector.Search(models_, gray_, {}, Everything(), found, searched);
        return found.size() == 1 && found[0].target == 1;
    };
    TargetDetector first;
    first.SetModels(models_, cache);
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto size = std::filesystem::file_size(file);
    EXPECT_TRUE(findsTheCover(first));
    TargetDetector second;
    second.SetModels(models_, cache);
    EXPECT_TRUE(findsTheCover(second));
    std::filesystem::resize_file(file, size / 2);
    TargetDetector third;
    third.SetModels(models_, cache);
    EXPECT_TRUE(findsTheCover(third));
    EXPECT_EQ(std::filesystem::file_size(file), size) << "the damaged file is written again";
    std::vector<TargetModel> fewer(models_.begin(), models_.end() - 1);
    EXPECT_NE(CachedIndexPath(cache, fewer), file);
    std::filesystem::remove_all(cache);
}

// Each change of a book's targets leaves an index file; the least recently used beyond a few
// are removed, and nothing else in the folder.
TEST_F(TargetDetectorTest, RemovesTheIndexFilesOfOldTargetSets) {
    namespace fs = std::filesystem;
    const fs::path cache =
        fs::temp_directory_path() / ("folio_index_prune_" + std::to_string(getpid()));
    fs::remove_all(cache);
    fs::create_directories(cache);
    const auto now = fs::file_time_type::clock::now();
    const auto make = [&](const std::string& name, std::chrono::minutes age) {
        std::ofstream(cache / name) << "x";
        fs::last_write_time(cache / name, now - age);
        return cache / name;
    };
    const fs::path ours = CachedIndexPath(cache, models_);
    TargetDetector first;
    first.SetModels(models_, cache);
    fs::last_write_time(ours, now - std::chrono::hours(24 * 30));
    std::vector<fs::path> older;
    for (int i = 1; i <= 10; ++i) {
        const std::string hex = std::string(63, '0') + "123456789a"[i - 1];
        older.push_back(make("index-" + hex + ".tables", std::chrono::hours(24 * i)));
    }
    // Not index files of this cache: kept whatever their age.
    const std::vector<fs::path> others{
        make("index-notes.tables", std::chrono::hours(9000)),
        make(std::string(64, 'f') + ".features", std::chrono::hours(9000)),
        make("index-" + std::string(64, 'e') + ".tables.part", std::chrono::minutes(5))};
    const fs::path abandoned =
        make("index-" + std::string(64, 'd') + ".tables.part", std::chrono::hours(2));
    // Read back, the month-old file counts as just used.
    TargetDetector second;
    second.SetModels(models_, cache);
    std::vector<TargetModel> fewer(models_.begin(), models_.end() - 1);
    TargetDetector third;
    third.SetModels(fewer, cache);
    EXPECT_TRUE(fs::exists(CachedIndexPath(cache, fewer)));
    EXPECT_TRUE(fs::exists(ours));
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(fs::exists(older[i]), i < 6) << older[i];
    }
    for (const fs::path& p : others) {
        EXPECT_TRUE(fs::exists(p)) << p;
    }
    EXPECT_FALSE(fs::exists(abandoned));
    fs::remove_all(cache);
}

// A cover an eighth of the frame wide, off in one quarter: too few features at the frame's own
// scale, found once the window where the votes gather is searched enlarged.
TEST_F(TargetDetectorTest, ASmallPageIsFoundInAnEnlargedWindow) {
    TargetTruth truth;
    const cv::Mat small = RenderCover({0.2, 0.12, 1.1}, {0.2, 0.12, 0}, nullptr, &truth);
    ASSERT_FALSE(small.empty());
    TargetDetector detector;
    TargetDetector::Request r = Everything();
    std::vector<Detection> found;
    int searched = 0;
    detector.Search(models_, small, {}, r, found, searched);
    EXPECT_TRUE(found.empty());
    r.magnify = true;
    detector.Search(models_, small, {}, r, found, searched);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].target, 1);
    std::array<cv::Point2f, 4> corners;
    ASSERT_TRUE(ProjectPoints(found[0].refinement.homography, models_[1].Corners(), corners));
    for (int c = 0; c < 4; ++c) {
        // The model's outline is in pixel-centre coordinates, the truth in pixel edges.
        EXPECT_NEAR(corners[c].x + 0.5f, truth.corners[c].x, 0.5f) << "corner " << c;
        EXPECT_NEAR(corners[c].y + 0.5f, truth.corners[c].y, 0.5f) << "corner " << c;
    }
}

} // namespace
} // namespace folio::tracking::testing
