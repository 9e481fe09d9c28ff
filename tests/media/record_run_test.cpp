// `folio run --record`: the film carries the run's mix as its sound track, as long as its
// pictures and in step with them.
#include "app/commands.h"
#include "media/audio_decoder.h"
#include "media_fixtures.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sstream>

extern "C" {
#include <libavformat/avformat.h>
}

namespace folio::media {
namespace {

struct StreamInfo {
    int64_t frames = -1;
    double seconds = -1;
};

StreamInfo Stream(const AVFormatContext* f, AVMediaType type) {
    for (unsigned i = 0; i < f->nb_streams; ++i) {
        const AVStream* st = f->streams[i];
        if (st->codecpar->codec_type == type)
            return {st->nb_frames, double(st->duration) * av_q2d(st->time_base)};
    }
    return {};
}

TEST(RecordRun, FilmSoundIsTheMixInStepWithThePictures) {
    constexpr int kRate = 48000;
    // The clip is played at 0.5 s, so in the first frame from then on: frame 13 at 0.52 s.
    constexpr double kFps = 25, kStart = 13 / kFps, kEnd = 1.5;
    test::TempFolder book;
    auto tone = test::Tone(375, 2.0, kRate, 1, 0.5f);
    ASSERT_TRUE(test::WriteSound(book / "audio/tone.wav", tone, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    book.Write("book.json", R"({"format": "folio-book/1", "name": "A", "version": "1",
        "startScene": "Start", "scenes": {"Start": "scenes/start.json"}})");
    book.Write("scenes/start.json", R"({"format": "folio-scene/1", "name": "Start", "objects": [
        {"name": "Tone", "components": [{"type": "AudioSource", "clip": "audio/tone.wav",
                                         "playOnAwake": false}]}]})");
    book.Write("s.session", "at 0.5 call /Tone AudioSource.Play\nat 1.5 end\n");
    std::string film = (book / "film.mp4").string();
    std::ostringstream out, err;
    ASSERT_EQ(app::RunCommand({book.Path().string(), "--script", (book / "s.session").string(),
                               "--dt", "0.04", "--render", "160x120", "--record", film},
                              out, err),
              0)
        << err.str();

    AVFormatContext* f = nullptr;
    ASSERT_EQ(avformat_open_input(&f, film.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(f, nullptr), 0);
    StreamInfo video = Stream(f, AVMEDIA_TYPE_VIDEO), audio = Stream(f, AVMEDIA_TYPE_AUDIO);
    avformat_close_input(&f);
    EXPECT_NEAR(double(video.frames), kEnd * kFps, 1);
    EXPECT_NEAR(video.seconds, double(video.frames) / kFps, 1e-6);
    EXPECT_NEAR(audio.seconds, video.seconds, 1 / kFps);

    Pcm pcm;
    std::string why;
    ASSERT_TRUE(DecodeAvAudio(film, kRate, pcm, why)) << why;
    auto left = test::Left(pcm.samples);
    size_t onset = 0;
    while (onset < left.size() && std::abs(left[onset]) < 0.02f)
        ++onset;
    // Silence until the frame that played the clip, then the clip itself (through AAC).
    EXPECT_NEAR(double(onset) / kRate, kStart, 0.002);
    size_t at = size_t(kStart * kRate) + kRate / 10, n = kRate / 2;
    ASSERT_GT(left.size(), at + n);
    EXPECT_GE(test::Correlation(tone.samples.data() + kRate / 10, left.data() + at, n), 0.99);
}

} // namespace
} // namespace folio::media
