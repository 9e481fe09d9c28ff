// Following a target through synthetic footage: when it is found and lost, how close its
// outline is, and what the pose says.
#include "footage_fixtures.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace folio::tracking::testing {
namespace {

// The camera pans from the desk onto the cover, lingers with some roll, tilt and blur, then pans
// off to the other side.
FootagePath PanAcross() {
    FootagePath p = BasePath(3);
    p.targets.push_back(Cover("cover", 1));
    p.targets.back().rotation = 5;
    p.keyframes = {Above(0, -0.45, 0, 0.35),
                   Above(1.5, 0, 0, 0.35),
                   CameraKey(3, {0.02, 0.03, 0.3}, {0, 0, 0}),
                   CameraKey(4, {0.1, -0.05, 0.3}, {0, 0, 0}),
                   Above(5, 0, 0, 0.35),
                   Above(7, 0.5, 0, 0.35)};
    p.keyframes[0].noise = 2;
    p.keyframes[2].roll = 10;
    p.keyframes[3].roll = -5;
    p.keyframes[3].blur = 1.2;
    p.keyframes[4].blur = 0;
    return p;
}

class PanAcrossTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { run_ = new TrackedRun(TrackFootage(PanAcross())); }
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
    }
    static TrackedRun* run_;
};

TrackedRun* PanAcrossTest::run_ = nullptr;

TEST_F(PanAcrossTest, FindsTheCoverWithinThreeFramesOfItBeingFullyInView) {
    const auto& records = run_->records;
    const int visible = FirstFrame(
        records, 0, [](const FrameRecord& r) { return TruthOf(r, "cover").inView >= 0.999; });
    const int found =
        FirstFrame(records, 0, [](const FrameRecord& r) { return ReportOf(r, "cover").tracked; });
    ASSERT_GE(visible, 0);
    ASSERT_GE(found, 0);
    EXPECT_LE(found, visible + 3);
}

TEST_F(PanAcrossTest, LosesTheCoverWithinFiveFramesOfItLeaving) {
    const auto& records = run_->records;
    const int visible = FirstFrame(
        records, 0, [](const FrameRecord& r) { return TruthOf(r, "cover").inView >= 0.999; });
    const int gone = FirstFrame(
        records, visible, [](const FrameRecord& r) { return TruthOf(r, "cover").inView <= 0; });
    ASSERT_GT(gone, visible);
    const int lost = FirstFrame(records, visible,
                                [](const FrameRecord& r) { return !ReportOf(r, "cover").tracked; });
    ASSERT_GE(lost, 0);
    EXPECT_LE(lost, gone + 5);
    for (int i = lost; i < static_cast<int>(records.size()); ++i) {
        EXPECT_FALSE(ReportOf(records[i], "cover").tracked) << "frame " << i;
    }
}

TEST_F(PanAcrossTest, OutlineStaysWithinTwoPixelsWhileMoving) {
    EXPECT_EQ(run_->metrics.losses, 0);
    EXPECT_GT(run_->metrics.visibleFrames, 100);
    EXPECT_LT(run_->metrics.medianCornerError, 2.0);
    EXPECT_LT(run_->metrics.p90CornerError, 3.0);
}

TEST_F(PanAcrossTest, PoseFacesTheCameraFromTheDistanceItWasFilmedAt) {
    // At 5 s the camera is 0.35 above the cover's centre looking straight down; the cover is
    // 0.15 wide and the tracker was told so.
    const FrameRecord& r = run_->records[150];
    const TargetReport& cover = ReportOf(r, "cover");
    ASSERT_TRUE(cover.tracked);
    EXPECT_NEAR(cover.pose.position[2], 0.35, 0.01);
    EXPECT_NEAR(cover.pose.position[0], 0, 0.01);
    EXPECT_NEAR(cover.pose.position[1], 0, 0.01);
    // The printed face (+Y of the target) looks back at the camera (-Z): a quarter turn about X,
    // with the cover's 5 degree turn on the table about the view axis.
    const auto& q = cover.pose.rotation;
    const double y2z = 2 * (q[1] * q[2] + q[0] * q[3]);
    EXPECT_NEAR(y2z, -1, 0.01);
}

TEST(TrackerTest, ReportsNothingOnFramesWithoutKnownTargets) {
    // Foreign covers lie on the desk; the tracker knows three other covers.
    FootagePath p = BasePath(5);
    p.targets = {Cover("stranger1", 31, -0.1, 0), Cover("stranger2", 32, 0.12, 0.05)};
    p.keyframes = {Above(0, -0.2, -0.1, 0.4), Above(2, 0.2, 0.1, 0.3),
                   CameraKey(4, {0, -0.2, 0.35}, {0, 0, 0})};
    p.keyframes[0].noise = 3;
    std::string error;
    auto renderer = FootageRenderer::Create(p, error);
    ASSERT_TRUE(renderer) << error;
    Tracker tracker;
    ASSERT_TRUE(tracker.SetTargets(ForeignCovers(40, 3), error)) << error;
    const auto records = RunFootage(*renderer, tracker);
    for (const FrameRecord& r : records) {
        for (const TargetReport& report : r.reports) {
            EXPECT_FALSE(report.tracked) << report.name << " in frame " << r.truth.index;
        }
    }
}

TEST(TrackerTest, ResetDropsEveryTrack) {
    FootagePath p = BasePath(6);
    p.targets = {Cover("cover", 6)};
    p.keyframes = {Above(0, 0, 0, 0.3)};
    p.duration = 0.3;
    std::string error;
    auto renderer = FootageRenderer::Create(p, error);
    Tracker tracker;
    ASSERT_TRUE(tracker.SetTargets(renderer->Targets(), error));
    RunFootage(*renderer, tracker);
    ASSERT_TRUE(tracker.Reports()[0].tracked);
    tracker.Reset();
    EXPECT_FALSE(tracker.Reports()[0].tracked);
    Frame frame;
    FrameTruth truth;
    renderer->Render(0, frame, truth);
    EXPECT_FALSE(tracker.ProcessFrame(frame, 1.0)[0].tracked)
        << "found again only after hysteresis";
}

TEST(TrackerTest, NewTargetsKeepTheTracksOfTheTargetsKept) {
    FootagePath p = BasePath(6);
    p.targets = {Cover("cover", 6)};
    p.keyframes = {Above(0, 0, 0, 0.3)};
    p.duration = 0.3;
    std::string error;
    auto renderer = FootageRenderer::Create(p, error);
    ASSERT_TRUE(renderer) << error;
    const TargetEntry cover = renderer->Targets()[0];
    const TargetEntry stranger = ForeignCovers(40, 1)[0];
    TargetEntry wider = cover;
    wider.width *= 2;
    Frame frame;
    FrameTruth truth;
    renderer->Render(0, frame, truth);
    struct Case {
        const char* what;
        // Given in turn after the cover is tracked; the last is checked.
        std::vector<std::vector<TargetEntry>> steps;
        std::vector<bool> tracked;
    };
    const std::vector<Case> cases = {
        {"a target joins before the cover", {{stranger, cover}}, {false, true}},
        {"the same targets again", {{cover}}, {true}},
        {"the cover at another width", {{wider}}, {false}},
        {"the cover removed, then given again", {{stranger}, {cover}}, {false}},
    };
    TrackerSettings settings;
    // Each case builds the same models: from the cache after the first.
    settings.cacheDir = std::filesystem::path(::testing::TempDir()) / "kept-tracks";
    for (const Case& c : cases) {
        Tracker tracker(settings);
        ASSERT_TRUE(tracker.SetTargets({cover}, error)) << error;
        RunFootage(*renderer, tracker);
        ASSERT_TRUE(tracker.Reports()[0].tracked);
        for (const std::vector<TargetEntry>& step : c.steps) {
            ASSERT_TRUE(tracker.SetTargets(step, error)) << c.what << ": " << error;
        }
        const std::vector<TargetEntry>& last = c.steps.back();
        // One frame of the cover in view: too few for a new track to be found.
        const std::vector<TargetReport>& reports = tracker.ProcessFrame(frame, 1.0);
        ASSERT_EQ(reports.size(), last.size()) << c.what;
        for (std::size_t i = 0; i < reports.size(); ++i) {
            EXPECT_EQ(reports[i].name, last[i].name) << c.what;
            EXPECT_EQ(reports[i].tracked, c.tracked[i]) << c.what << ": " << reports[i].name;
        }
    }
}

TEST(TrackerTest, KeepsUnreadableTargetsInPlaceAndNamesThem) {
    std::vector<TargetEntry> targets = ForeignCovers(1, 2);
    TargetEntry missing;
    missing.name = "missing";
    missing.image = "/nonexistent/cover.png";
    targets.insert(targets.begin() + 1, missing);
    Tracker tracker;
    std::string error;
    EXPECT_FALSE(tracker.SetTargets(targets, error));
    EXPECT_NE(error.find("/nonexistent/cover.png"), std::string::npos) << error;
    ASSERT_EQ(tracker.Reports().size(), 3u);
    EXPECT_EQ(tracker.Reports()[1].name, "missing");
}

} // namespace
} // namespace folio::tracking::testing
