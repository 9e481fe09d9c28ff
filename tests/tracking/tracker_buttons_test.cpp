// Printed buttons seen through the tracker: a finger presses, lighting does not.
#include "footage_fixtures.h"

#include <gtest/gtest.h>

namespace folio::tracking::testing {
namespace {

// A page under a camera at rest, with noise and a slight shake so that pixels change even when
// nothing touches the page. The order of the buttons sets the indices used below: play is 0, stop
// is 1.
FootagePath CoverWithButtons(unsigned seed) {
    FootagePath p = BasePath(seed);
    FootageTarget cover = Cover("cover", 2);
    cover.buttons = {{"play", 0.1f, 0.78f, 0.35f, 0.92f}, {"stop", 0.6f, 0.1f, 0.9f, 0.2f}};
    p.targets = {cover};
    p.keyframes = {CameraKey(0, {0.01, -0.02, 0.3}, {0, 0, 0})};
    p.keyframes[0].noise = 3;
    p.keyframes[0].shake = 0.001;
    return p;
}

// A finger that lies on the named button from `from` to `to`, in seconds.
FootageOccluder FingerOn(const std::string& button, double from, double to) {
    FootageOccluder f;
    f.target = "cover";
    f.button = button;
    f.from = from;
    f.to = to;
    return f;
}

// What the tracker reported for this frame; Covered gives what the footage really showed. The
// tests compare the two.
bool Pressed(const FrameRecord& r, int button) {
    return ReportOf(r, "cover").buttonsPressed[button];
}
bool Covered(const FrameRecord& r, int button) {
    return TruthOf(r, "cover").buttonsCovered[button];
}

TEST(TrackerButtonsTest, FingerPressesAndReleasesWithinFiveFrames) {
    FootagePath p = CoverWithButtons(11);
    p.duration = 3;
    p.occluders = {FingerOn("play", 1, 2)};
    const TrackedRun run = TrackFootage(p);
    const auto& r = run.records;
    // Delays are counted from the frame in which the footage first covers the button, not from a
    // frame number worked out from the time, so they hold at any frame rate.
    const int covered = FirstFrame(r, 0, [](const FrameRecord& f) { return Covered(f, 0); });
    const int pressed = FirstFrame(r, 0, [](const FrameRecord& f) { return Pressed(f, 0); });
    ASSERT_GE(covered, 0);
    // A press reported before the finger arrives would be a false one.
    ASSERT_GE(pressed, covered);
    EXPECT_LE(pressed, covered + 5);
    // The search starts at `covered` because the button is also uncovered before the finger comes;
    // from frame 0 it would stop at once.
    const int uncovered =
        FirstFrame(r, covered, [](const FrameRecord& f) { return !Covered(f, 0); });
    const int released =
        FirstFrame(r, pressed, [](const FrameRecord& f) { return !Pressed(f, 0); });
    // A release before the finger has left would mean that the press flickered while the button
    // was still covered.
    ASSERT_GE(released, uncovered);
    EXPECT_LE(released, uncovered + 5);
    for (const FrameRecord& f : r) {
        EXPECT_FALSE(Pressed(f, 1)) << "the other button, frame " << f.truth.index;
    }
}

TEST(TrackerButtonsTest, LightingChangesOfTheWholePageAreNoPress) {
    FootagePath p = CoverWithButtons(12);
    FootageKey dim;
    dim.time = 0.5;
    dim.light = 1.0;
    FootageKey dark;
    dark.time = 1.5;
    dark.light = 0.45;
    FootageKey bright;
    bright.time = 2.2;
    bright.light = 1.3;
    FootageKey end;
    end.time = 3;
    // The light goes from 1.0 at 0.5 s to 0.45 at 1.5 s and 1.3 at 2.2 s, nearly three times as
    // bright in 0.7 s. Both buttons change strongly, but so does the page around them.
    p.keyframes.insert(p.keyframes.end(), {dim, dark, bright, end});
    const TrackedRun run = TrackFootage(p);
    // The first five frames are left out to give the tracker time to find the page.
    for (int i = 5; i < static_cast<int>(run.records.size()); ++i) {
        const FrameRecord& f = run.records[i];
        EXPECT_TRUE(ReportOf(f, "cover").tracked) << "frame " << i;
        EXPECT_FALSE(Pressed(f, 0) || Pressed(f, 1)) << "frame " << i;
    }
}

TEST(TrackerButtonsTest, FingerElsewhereOnThePageIsNoPress) {
    FootagePath p = CoverWithButtons(13);
    p.duration = 2.5;
    FootageOccluder finger;
    finger.target = "cover";
    // Halfway across and 0.55 down the page lies between the buttons: stop ends at 0.2 and play
    // begins at 0.78. No button is named, so this point alone places the finger.
    finger.at = std::array<double, 2>{0.5, 0.55};
    finger.from = 0.5;
    finger.to = 2;
    p.occluders = {finger};
    const TrackedRun run = TrackFootage(p);
    for (const FrameRecord& f : run.records) {
        EXPECT_FALSE(Pressed(f, 0) || Pressed(f, 1)) << "frame " << f.truth.index;
    }
}

TEST(TrackerButtonsTest, ButtonsReadReleasedOnceTheTargetIsLost) {
    FootagePath p = CoverWithButtons(14);
    // Replaces the fixed camera, along with its noise and shake. The camera rests over the page
    // until 1.5 s, then slides 0.59 sideways at a height of 0.3, which takes the page out of view.
    p.keyframes = {Above(0, 0.01, -0.02, 0.3), Above(1.5, 0.01, -0.02, 0.3),
                   Above(2.2, 0.6, 0, 0.3)};
    // The finger stays until 5 s, past the last key at 2.2 s, so a release cannot come from the
    // finger being lifted.
    p.occluders = {FingerOn("play", 0.5, 5)};
    const TrackedRun run = TrackFootage(p);
    const int pressed =
        FirstFrame(run.records, 0, [](const FrameRecord& f) { return Pressed(f, 0); });
    // The button must have been pressed at some time, or reading it as released at the end would
    // prove nothing.
    ASSERT_GE(pressed, 0);
    const FrameRecord& last = run.records.back();
    EXPECT_FALSE(ReportOf(last, "cover").tracked);
    EXPECT_FALSE(Pressed(last, 0));
}

} // namespace
} // namespace folio::tracking::testing
