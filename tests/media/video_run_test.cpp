// `folio run` with a real video file: readiness after the first decoded picture, the picture at
// the clip's time, and the video's own sound in the mix.
#include "app/commands.h"
#include "media_fixtures.h"
#include "video_fixture.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sstream>

namespace folio::media {
namespace {

// Runs a whole book with a scripted session, which checks the player's state, then reads the
// written mix back to check the sound. The clip has 20 pictures at 10 fps, so it lasts 2 s and,
// played at 0.5, ends at 2.5.
TEST(MediaVideoRun, PreparedAfterTheFirstPictureOnceAndItsSoundInTheMix) {
    test::TempFolder book;
    test::VideoPlan plan;
    plan.frames = 20;
    plan.toneHz = 375; // a whole number of periods in an AAC frame of 1024 samples at 48 kHz
    std::string why;
    ASSERT_TRUE(test::WriteNumberedVideo(book / "video/v.mp4", plan, why)) << why;
    book.Write("book.json", R"({"format": "folio-book/1", "name": "V", "version": "1",
        "startScene": "Start", "scenes": {"Start": "scenes/start.json"}})");
    book.Write("scenes/start.json", R"({"format": "folio-scene/1", "name": "Start", "objects": [
        {"name": "Screen", "components": [
            {"type": "VideoPlayer", "clip": "video/v.mp4", "playOnAwake": false},
            {"type": "VideoPlayerEvent", "targetVideoPlayer": "/Screen"}]}]})");
    // Preparedness is checked just before Play and again at the moment of Play. At 1.0 the clip
    // has run for 0.5 s, and 2.6 lies just past its end, by which time the load event must have
    // been raised exactly once.
    book.Write("s.session",
               "at 0 expect /Screen VideoPlayer.clip == \"video/v.mp4\"\n"
               "at 0.45 expect /Screen VideoPlayer.isPrepared == false\n"
               "at 0.5 call /Screen VideoPlayer.Play\n"
               "at 0.5 expect /Screen VideoPlayer.isPrepared == true\n"
               "at 1.0 expect /Screen VideoPlayer.time ~= 0.5 1e-6\n"
               "at 1.0 expect /Screen VideoPlayer.isPlaying == true\n"
               "at 2.6 expect /Screen VideoPlayer.isPlaying == false\n"
               "at 2.6 expect event /Screen VideoPlayerEvent.OnLoadVideoEvent count 1\n"
               "at 3 end\n");
    std::ostringstream out, err;
    int rc = app::RunCommand({book.Path().string(), "--script", (book / "s.session").string(),
                              "--audio-out", (book / "mix.wav").string()},
                             out, err);
    EXPECT_EQ(rc, 0) << out.str() << err.str();
    EXPECT_EQ(err.str(), "");

    SF_INFO info{};
    SNDFILE* f = sf_open((book / "mix.wav").c_str(), SFM_READ, &info);
    ASSERT_TRUE(f);
    // sf_readf_float counts frames, not samples, so the stereo buffer needs two floats for each.
    std::vector<float> mix(size_t(info.frames) * 2);
    sf_readf_float(f, mix.data(), info.frames);
    sf_close(f);
    auto left = test::Left(mix);
    ASSERT_EQ(left.size(), size_t(3 * 48000));
    // With playOnAwake off, nothing may sound before Play at 0.5 s, which is sample 24000.
    for (size_t s = 0; s < 24000; ++s)
        ASSERT_EQ(left[s], 0.0f) << s;
    // The reference has the 0.4 amplitude that the fixture writes. Both sides skip the first 4800
    // samples (0.1 s) to leave out the onset, then one second is compared; a correlation is used
    // because AAC does not return exact samples.
    auto tone = test::Tone(plan.toneHz, 1.5, 48000, 1, 0.4f);
    EXPECT_GE(test::Correlation(tone.samples.data() + 4800, left.data() + 24000 + 4800, 48000),
              0.99);
}

} // namespace
} // namespace folio::media
