// `folio run --audio-out`: the mix of a scripted run, sample-exact on engine time.
#include "app/commands.h"
#include "media_fixtures.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sstream>

namespace folio::media {
namespace {

using test::Noise;
using test::TempFolder;
using test::Tone;

// Clips and mix share this rate, so no resampling comes between them and samples can be compared
// by index.
constexpr int kRate = 48000;

// Returns an empty vector if the file cannot be opened or is not stereo. In the first case rate is
// left untouched, so the caller's initial 0 makes its rate check fail too.
std::vector<float> ReadStereo(const std::filesystem::path& file, int& rate) {
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    if (!f)
        return {};
    // libsndfile counts frames here, so the buffer needs room for frames times channels.
    std::vector<float> s(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(f, s.data(), info.frames);
    sf_close(f);
    rate = info.samplerate;
    return info.channels == 2 ? s : std::vector<float>{};
}

class AudioRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The peaks are 0.3 for the noise and 0.5 for the tone, which the scene halves to 0.25.
        // Their sum stays below 1, so the mix can be compared with a plain addition.
        noise = Noise(1.0, kRate, 1, 0.3f, 7);
        tone = Tone(330, 2.0, kRate, 1, 0.5f);
        ASSERT_TRUE(
            test::WriteSound(book / "audio/noise.wav", noise, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
        // A 24-bit step is about 0.0000001, small enough for the 0.000002 tolerance used on the
        // mix.
        ASSERT_TRUE(
            test::WriteSound(book / "audio/tone.flac", tone, SF_FORMAT_FLAC | SF_FORMAT_PCM_24));
        book.Write("book.json", R"({"format": "folio-book/1", "name": "A", "version": "1",
            "startScene": "Start", "scenes": {"Start": "scenes/start.json"}})");
        book.Write("scenes/start.json", R"({"format": "folio-scene/1", "name": "Start", "objects": [
            {"name": "Noise", "components": [{"type": "AudioSource", "clip": "audio/noise.wav",
                                              "playOnAwake": false}]},
            {"name": "Tone", "components": [{"type": "AudioSource", "clip": "audio/tone.flac",
                                             "playOnAwake": false, "volume": 0.5}]}]})");
    }

    // Plays the script against the book as it stands, so a test may replace the scene first.
    // Returns the command's exit code and hands the mix back through the parameter; output on the
    // error stream fails the test even if the code is 0.
    int Run(const std::string& script, std::vector<float>& mix) {
        book.Write("s.session", script);
        std::ostringstream out, err;
        int rc = app::RunCommand({book.Path().string(), "--script", (book / "s.session").string(),
                                  "--audio-out", (book / "mix.wav").string()},
                                 out, err);
        EXPECT_EQ(err.str(), "");
        int rate = 0;
        mix = ReadStereo(book / "mix.wav", rate);
        EXPECT_EQ(rate, kRate);
        return rc;
    }

    TempFolder book;
    test::Sound noise, tone;
};

TEST_F(AudioRun, ClipsStartAtTheirFrameSampleMixAsTheSumAndFadeOnStop) {
    std::vector<float> mix;
    ASSERT_EQ(Run("at 1.0 call /Noise AudioSource.Play\n"
                  "at 1.5 call /Tone AudioSource.Play\n"
                  "at 1.7 call /Noise AudioSource.Stop\n"
                  "at 1.7 expect /Noise AudioSource.isPlaying == false\n"
                  "at 2.5 end\n",
                  mix),
              0);
    // The run's last frame is at 2.5 s: the file holds exactly that much.
    ASSERT_EQ(mix.size(), size_t(2.5 * kRate) * 2);
    auto left = test::Left(mix);
    size_t onset = 0;
    while (onset < left.size() && left[onset] == 0)
        ++onset;
    EXPECT_NEAR(double(onset), 1.0 * kRate, 1);
    // Covers 1.0 s to 1.5 s, where the noise plays alone; once the tone joins, the match would
    // drop.
    EXPECT_GE(test::Correlation(noise.samples.data(), left.data() + kRate, kRate / 2), 0.99);
    // Both sound from 1.5 s to the stop at 1.7 s: their plain sum, the tone at half volume.
    for (size_t s = size_t(1.5 * kRate); s < size_t(1.7 * kRate); ++s) {
        // Each clip is indexed from its own start: sample 72000, at 1.5 s, is noise sample 24000
        // plus half of tone sample 0.
        float want = noise.samples[s - kRate] + 0.5f * tone.samples[s - size_t(1.5 * kRate)];
        ASSERT_NEAR(left[s], want, 2e-6) << "sample " << s;
        // Both clips are mono, so the two output channels must be identical.
        ASSERT_EQ(mix[2 * s], mix[2 * s + 1]);
    }
    // After the stop's short fade only the tone is left.
    for (size_t s = size_t(1.71 * kRate); s < left.size(); ++s)
        ASSERT_NEAR(left[s], 0.5f * tone.samples[s - size_t(1.5 * kRate)], 2e-6) << s;
}

TEST_F(AudioRun, LoopingClipRepeatsUntilTheRunEnds) {
    // Replaces the scene from SetUp before the run. The script never calls Play and playOnAwake is
    // not set to false, so the clip must start by itself at sample 0.
    book.Write("scenes/start.json", R"({"format": "folio-scene/1", "name": "Start", "objects": [
        {"name": "Noise", "components": [{"type": "AudioSource", "clip": "audio/noise.wav",
                                          "loop": true}]}]})");
    std::vector<float> mix;
    ASSERT_EQ(Run("at 2.5 expect /Noise AudioSource.isPlaying == true\nat 2.5 end\n", mix), 0);
    auto left = test::Left(mix);
    ASSERT_EQ(left.size(), size_t(2.5 * kRate));
    // The clip is 48000 samples long, so sample 100000 of the mix must be its sample 4000. Exact
    // equality holds the joins at 1 s and 2 s to no gap and no fade.
    for (size_t s = 0; s < left.size(); s += 7)
        ASSERT_EQ(left[s], noise.samples[s % size_t(kRate)]) << s;
}

} // namespace
} // namespace folio::media
