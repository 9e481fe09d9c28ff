// Decoding sound files of every supported kind into the mixer's 48 kHz stereo.
#include "media/audio_decoder.h"
#include "media_fixtures.h"

#include <gtest/gtest.h>
#include <sndfile.h>

namespace folio::media {
namespace {

using test::Correlation;
using test::Left;
using test::Noise;
using test::TempFolder;
using test::Tone;

// One file to write and decode; lossless decides how closely the length must match and whether the
// samples are compared at all.
struct FormatCase {
    const char* file;
    int format;
    int rate;
    int channels;
    bool lossless;
};

TEST(MediaAudioDecoder, EveryFormatDecodesToItsLengthAndSignal) {
    const FormatCase cases[] = {
        {"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, true},
        {"b.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, true},
        {"c.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2, true},
        {"d.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 2, false},
        {"e.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 1, false},
        {"f.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 48000, 2, false},
    };
    TempFolder dir;
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.file);
        auto tone = Tone(440, 0.5, c.rate, c.channels);
        // A format that cannot be written is reported as a failure, but the loop goes on so that
        // the remaining formats are still tried.
        if (!test::WriteSound(dir / c.file, tone, c.format)) {
            ADD_FAILURE() << "libsndfile cannot write " << c.file;
            continue;
        }
        Pcm pcm;
        std::string why;
        ASSERT_TRUE(DecodeAudioFile((dir / c.file).string(), 48000, pcm, why)) << why;
        EXPECT_EQ(pcm.rate, 48000);
        // Lossy coders add a little padding at the ends.
        EXPECT_NEAR(pcm.Seconds(), 0.5, c.lossless ? 1e-9 : 0.06);
        if (c.lossless) {
            // The reference is mono whatever the file's channel count, since Tone puts the same
            // signal in every channel and only the left one is compared. It can be compared sample
            // by sample because every row already has the output rate. A 16-bit step is about
            // 0.00003, well inside the tolerance of 0.0001.
            auto want = Tone(440, 0.5, c.rate, 1).samples;
            auto left = Left(pcm.samples);
            ASSERT_EQ(left.size(), want.size());
            for (size_t i = 0; i < want.size(); i += 97)
                ASSERT_NEAR(left[i], want[i], 1e-4) << "frame " << i; // full level, mono too
        }
    }
}

TEST(MediaAudioDecoder, OtherRatesAreResampledKeepingLengthAndPitch) {
    TempFolder dir;
    auto tone = Tone(1000, 1.0, 44100, 1);
    ASSERT_TRUE(test::WriteSound(dir / "t.wav", tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    Pcm pcm;
    std::string why;
    ASSERT_TRUE(DecodeAudioFile((dir / "t.wav").string(), 48000, pcm, why)) << why;
    // One second must stay one second: 44100 frames in, 48000 out, give or take 2 for rounding at
    // the ends.
    EXPECT_NEAR(double(pcm.Frames()), 48000, 2);
    auto want = Tone(1000, 1.0, 48000, 1);
    auto left = Left(pcm.samples);
    // Past the filter's start-up, the resampled tone is the tone at the new rate.
    size_t skip = 200, n = std::min(left.size(), want.Frames()) - 2 * skip;
    // The correlation is taken without any shift, so it checks delay as well as pitch. A 1000 Hz
    // period is 48 frames here, and a shift of 4 frames, or 30 degrees, would already lower the
    // result to about 0.87.
    EXPECT_GE(Correlation(want.samples.data() + skip, left.data() + skip, n), 0.99);
}

TEST(MediaAudioDecoder, BadFilesAreRefusedWithAReason) {
    TempFolder dir;
    dir.Write("empty.wav", "");
    dir.Write("junk.ogg", std::string(5000, 'x'));
    dir.Write("riff.wav", "RIFF\x10\0\0\0WAVEfmt ");
    // The first name is never written, which covers a file that cannot be opened.
    const char* files[] = {"missing.wav", "empty.wav", "junk.ogg", "riff.wav"};
    for (const char* f : files) {
        Pcm pcm;
        // Fresh for each file, so a reason left by the previous one cannot satisfy the check.
        std::string why;
        EXPECT_FALSE(DecodeAudioFile((dir / f).string(), 48000, pcm, why)) << f;
        EXPECT_FALSE(why.empty()) << f;
    }
}

// A 16-bit PCM WAV header with `frames` silent frames.
std::string WavBytes(uint32_t rate, uint16_t channels, uint32_t frames) {
    std::string b;
    // Writes the lowest byte first, as WAV requires: 8000 is 0x1F40, so put(8000, 4) gives 40 1F
    // 00 00.
    auto put = [&b](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.push_back(char((v >> (8 * i)) & 0xff));
    };
    // Two bytes per 16-bit sample: 2000 frames of 64 channels make 256000 bytes.
    const uint32_t data = frames * channels * 2;
    b += "RIFF";
    // The RIFF size leaves out its own 8-byte start, so the 44-byte header counts as 36.
    put(36 + data, 4);
    b += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(channels, 2);
    put(rate, 4);
    // Bytes per second, followed by bytes per frame; both must agree with the rate, channels and
    // sample width around them for the header to be consistent.
    put(rate * channels * 2, 4);
    put(channels * 2, 2);
    put(16, 2);
    b += "data";
    put(data, 4);
    return b + std::string(data, '\0');
}

TEST(MediaAudioDecoder, HostileRatesAndChannelCountsAreRefusedNamingTheBound) {
    struct Case {
        uint32_t rate;
        uint16_t channels;
        const char* why;
    };
    // A 1 Hz file would turn each of its samples into a second of output.
    const Case cases[] = {
        {1, 1, "sample rate 1 Hz (1000 to 384000)"},
        {2000000, 1, "sample rate 2000000 Hz (1000 to 384000)"},
        {8000, 64, "64 channels (at most 16)"},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        dir.Write("h.wav", WavBytes(c.rate, c.channels, 2000));
        Pcm pcm;
        std::string why;
        EXPECT_FALSE(DecodeAudioFile((dir / "h.wav").string(), 48000, pcm, why)) << c.why;
        // The whole text is compared, so a file refused for some other reason would not pass. The
        // headers are otherwise well formed, which leaves the rate or the channel count as the
        // cause.
        EXPECT_EQ(why, c.why);
    }
    // The lower bound itself must be accepted. At 1000 Hz, 1000 frames last one second.
    dir.Write("ok.wav", WavBytes(kMinSampleRate, 2, 1000));
    Pcm pcm;
    std::string why;
    ASSERT_TRUE(DecodeAudioFile((dir / "ok.wav").string(), 48000, pcm, why)) << why;
    EXPECT_NEAR(pcm.Seconds(), 1.0, 0.01);
}

TEST(MediaAudioDecoder, TruncatedFileDecodesWhatIsThere) {
    TempFolder dir;
    auto noise = Noise(1.0);
    ASSERT_TRUE(test::WriteSound(dir / "n.wav", noise, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    // One second of mono 16-bit sound is 96000 bytes after the 44-byte header. Keeping 48000
    // leaves 24000 frames, half a second, while the header still announces the full length.
    std::filesystem::resize_file(dir / "n.wav", 44 + 48000); // half of the data
    Pcm pcm;
    std::string why;
    ASSERT_TRUE(DecodeAudioFile((dir / "n.wav").string(), 48000, pcm, why)) << why;
    EXPECT_NEAR(pcm.Seconds(), 0.5, 0.01);
}

} // namespace
} // namespace folio::media
