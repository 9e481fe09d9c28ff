// A recording's sound track: AAC written frame by frame next to the pictures reads back with
// FFmpeg as long as the video (within one frame) and sounds like what was fed.
#include "media/audio_decoder.h"
#include "media_fixtures.h"
#include "video_fixture.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace folio::media {
namespace {

double StreamSeconds(const AVFormatContext* f, int type, int64_t* frames) {
    for (unsigned i = 0; i < f->nb_streams; ++i) {
        const AVStream* st = f->streams[i];
        if (st->codecpar->codec_type != type)
            continue;
        if (frames)
            *frames = st->nb_frames;
        return double(st->duration) * av_q2d(st->time_base);
    }
    return -1;
}

TEST(MediaAacTrack, RecordingSoundIsAsLongAsItsPicturesAndSoundsAsFed) {
    test::TempFolder dir;
    test::VideoPlan plan;
    plan.frames = 45;
    plan.fps = 30;
    plan.toneHz = 375;
    plan.throughAacTrack = true;
    std::string why;
    ASSERT_TRUE(test::WriteNumberedVideo(dir / "rec.mp4", plan, why)) << why;

    AVFormatContext* f = nullptr;
    ASSERT_EQ(avformat_open_input(&f, (dir / "rec.mp4").c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(f, nullptr), 0);
    int64_t pictures = 0;
    double video = StreamSeconds(f, AVMEDIA_TYPE_VIDEO, &pictures);
    double audio = StreamSeconds(f, AVMEDIA_TYPE_AUDIO, nullptr);
    avformat_close_input(&f);
    EXPECT_EQ(pictures, 45);
    EXPECT_NEAR(video, 1.5, 1e-6);
    EXPECT_NEAR(audio, video, 1.0 / 30);

    Pcm pcm;
    ASSERT_TRUE(DecodeAvAudio((dir / "rec.mp4").string(), 48000, pcm, why)) << why;
    EXPECT_NEAR(pcm.Seconds(), 1.5, 1.0 / 30);
    auto tone = test::Tone(375, 1.5, 48000, 1, 0.4f);
    auto left = test::Left(pcm.samples);
    EXPECT_GE(test::Correlation(tone.samples.data() + 4800, left.data() + 4800, 48000), 0.99);
}

} // namespace
} // namespace folio::media
