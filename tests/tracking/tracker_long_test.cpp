// Thirty seconds of handheld footage with blur and sensor noise: one found report, no lost
// report, no flicker in between.
#include "footage_fixtures.h"

#include <gtest/gtest.h>

namespace folio::tracking::testing {
namespace {

// Builds one cover filmed from nine camera positions, with roll, blur and noise cycling by index
// so that neighbouring keyframes differ. At i = 4 (16 s) roll is 0, blur 0 and noise 5; at i = 5
// (20 s) roll is 8, blur 1.6 and noise 7.
FootagePath HandheldHalfMinute() {
    FootagePath p = BasePath(21);
    p.jpegQuality = 85;
    p.smooth = true;
    p.targets = {Cover("cover", 5)};
    const double t[] = {0, 4, 8, 12, 16, 20, 24, 28, 30};
    const Vec3 at[] = {{0, 0, 0.3},         {0.03, 0.02, 0.26}, {-0.03, 0.01, 0.33},
                       {0.0, -0.04, 0.28},  {0.04, 0.0, 0.3},   {-0.02, 0.03, 0.25},
                       {0.01, -0.02, 0.34}, {0, 0.02, 0.29},    {0, 0, 0.3}};
    for (int i = 0; i < 9; ++i) {
        FootageKey k = CameraKey(t[i], at[i], {0, 0, 0});
        k.roll = (i % 3 - 1) * 8.0;
        k.blur = (i % 2) * 1.6;
        k.noise = 3 + (i % 3) * 2;
        k.shake = 0.0015;
        p.keyframes.push_back(k);
    }
    return p;
}

TEST(TrackerLongTest, NoFlickerOverThirtySecondsOfBlurAndNoise) {
    const TrackedRun run = TrackFootage(HandheldHalfMinute());
    // Thirty seconds at 30 frames a second, plus the frame at time 0, make 901.
    ASSERT_EQ(run.records.size(), 901u);
    int found = 0;
    int lost = 0;
    bool before = false;
    for (const FrameRecord& r : run.records) {
        // Only changes are counted, and the state starts as not tracked, so a cover found in the
        // very first frame still counts as one found report.
        const bool now = ReportOf(r, "cover").tracked;
        found += (now && !before) ? 1 : 0;
        lost += (!now && before) ? 1 : 0;
        before = now;
    }
    EXPECT_EQ(found, 1);
    // A single dropped frame followed by recovery would give found 2 and lost 1. Found 1 with lost
    // 0 therefore also means the cover is still held in the last frame.
    EXPECT_EQ(lost, 0);
    EXPECT_GE(run.metrics.detectionRate, 0.999);
    EXPECT_LT(run.metrics.medianCornerError, 2.0);
}

} // namespace
} // namespace folio::tracking::testing
