// Recognition among many targets, several targets at once, and the limits a book sets.
#include "footage_fixtures.h"

#include <gtest/gtest.h>

namespace folio::tracking::testing {
namespace {

// Both covers lie 0.09 either side of the middle, far enough apart not to overlap, and the camera
// drifts for two seconds while keeping them in view. Two tests share this footage so that they
// differ only in the settings passed to the tracker.
FootagePath TwoCoversSideBySide() {
    FootagePath p = BasePath(7);
    p.targets = {Cover("left", 11, -0.09, 0, 0.14), Cover("right", 12, 0.09, 0, 0.14)};
    p.keyframes = {Above(0, 0, 0, 0.45), CameraKey(2, {0.02, -0.1, 0.42}, {0, 0, 0})};
    p.keyframes[0].noise = 2;
    return p;
}

int CountTracked(const FrameRecord& r) {
    int n = 0;
    for (const TargetReport& report : r.reports) {
        n += report.tracked ? 1 : 0;
    }
    return n;
}

TEST(TrackerRecognitionTest, PicksTheRightCoverAmongTwenty) {
    FootagePath p = BasePath(8);
    p.targets = {Cover("cover", 21)};
    p.keyframes = {Above(0, 0.01, 0, 0.3), Above(1, -0.01, 0.01, 0.28)};
    p.keyframes[0].noise = 2;
    TrackerSettings unlimited;
    unlimited.detectBudgetMs = 0;
    const TrackedRun run = TrackFootage(p, unlimited, ForeignCovers(50, 19));
    // The footage's own cover plus 19 foreign ones make 20, and there is one report per known
    // target whether it is tracked or not.
    ASSERT_EQ(run.records[0].reports.size(), 20u);
    EXPECT_TRUE(ReportOf(run.records[2], "cover").tracked);
    for (const FrameRecord& r : run.records) {
        // Only one known cover is in the footage, so a second tracked report in the same frame has
        // to be a false match. Zero is allowed because the first frames may pass before the cover
        // is reported.
        EXPECT_LE(CountTracked(r), 1) << "frame " << r.truth.index;
    }
}

TEST(TrackerRecognitionTest, ATightBudgetStillFindsTheCoverWithinAFewFrames) {
    FootagePath p = BasePath(9);
    p.targets = {Cover("cover", 22)};
    p.keyframes = {Above(0, 0, 0, 0.3)};
    // With a single keyframe there is no later key to set the length, so the duration is given
    // explicitly.
    p.duration = 1;
    TrackerSettings tight;
    tight.detectBudgetMs = 0.5;
    // The cover is last in the list, so the round-robin reaches it last.
    const TrackedRun run = TrackFootage(p, tight, ForeignCovers(60, 15), true);
    const int found = FirstFrame(run.records, 0,
                                 [](const FrameRecord& r) { return ReportOf(r, "cover").tracked; });
    // This must stop the test when no frame matched, because a negative index would satisfy the
    // upper bound that follows.
    ASSERT_GE(found, 0);
    // At least one target is tried per frame, so a full round takes at most 16 frames.
    EXPECT_LE(found, 18);
    EXPECT_EQ(run.metrics.losses, 0);
}

TEST(TrackerRecognitionTest, TracksTwoCoversAtOnce) {
    const TrackedRun run = TrackFootage(TwoCoversSideBySide());
    const FrameRecord& last = run.records.back();
    EXPECT_TRUE(ReportOf(last, "left").tracked);
    EXPECT_TRUE(ReportOf(last, "right").tracked);
    // The last frame shows that both are held at the end; zero losses shows that neither was
    // dropped and found again on the way.
    EXPECT_EQ(run.metrics.losses, 0);
    EXPECT_LT(run.metrics.medianCornerError, 2.0);
}

TEST(TrackerRecognitionTest, MaxTrackedCapsHowManyAreHeld) {
    TrackerSettings one;
    one.maxTracked = 1;
    const TrackedRun run = TrackFootage(TwoCoversSideBySide(), one);
    for (const FrameRecord& r : run.records) {
        EXPECT_LE(CountTracked(r), 1) << "frame " << r.truth.index;
    }
    // The cap must still let one cover through. Without this check a tracker that reported nothing
    // would pass the loop above.
    EXPECT_EQ(CountTracked(run.records.back()), 1);
}

TEST(TrackerRecognitionTest, HoldsACoverHalfHiddenByAHand) {
    FootagePath p = BasePath(10);
    p.targets = {Cover("cover", 23)};
    p.keyframes = {Above(0, 0, 0, 0.3), Above(3, 0.02, 0.01, 0.3)};
    p.keyframes[0].noise = 2;
    FootageOccluder hand;
    hand.kind = "rect";
    hand.area = {0.0, 0.0, 0.48, 1.0};
    hand.colour = {60, 90, 150};
    // The hand is present from second 1 to second 2 of a three-second clip, so the cover is seen
    // free, then partly hidden, then free again.
    hand.from = 1;
    hand.to = 2;
    p.occluders = {hand};
    const TrackedRun run = TrackFootage(p);
    // The first five frames are left out to give the tracker time to find the cover. From there
    // every frame must hold it, including the roughly thirty with the hand in place.
    for (int i = 5; i < static_cast<int>(run.records.size()); ++i) {
        EXPECT_TRUE(ReportOf(run.records[i], "cover").tracked) << "frame " << i;
    }
}

} // namespace
} // namespace folio::tracking::testing
