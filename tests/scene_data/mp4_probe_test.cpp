// A video's length from its MP4 boxes agrees with FFmpeg's, and a damaged MP4 is named as such.
#include "book_folder.h"
#include "scene_data/av_probe_module.h"
#include "scene_data/media_probe.h"
#include "scene_data/mp4_probe.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace folio::test {
namespace {

// The macro has to expand to the folder that holds the demo videos; the tests join bare file names
// to it.
const std::filesystem::path kVideos = FOLIO_DEMO_VIDEOS;

std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// MP4 stores box sizes with the highest byte first, so the shifts run 24, 16, 8, 0: the value 508
// is written as 00 00 01 fc. The four bytes are replaced in place, so at + 3 must lie inside the
// string.
void PutBe32(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(v >> (24 - 8 * i));
}

TEST(Mp4Probe, LengthAgreesWithFfmpeg) {
    for (const char* name : {"storm.mp4", "ghost_ship.mp4", "lighthouse_film.mp4"}) {
        std::string file = (kVideos / name).string();
        double boxes = 0, ffmpeg = 0;
        std::string why;
        char text[256] = {};
        ASSERT_EQ(scene_data::ProbeMp4Video(file, boxes, why), 1) << name << ": " << why;
        ASSERT_EQ(FolioProbeVideo(file.c_str(), &ffmpeg, text, sizeof text), 1) << text;
        EXPECT_NEAR(boxes, ffmpeg, 1e-3) << name;
    }
}

// storm.mp4 is ftyp, free, mdat, moov.
TEST(Mp4Probe, DamagedFilesAreNamed) {
    const std::string whole = Bytes(kVideos / "storm.mp4");
    // A box starts with its four-byte size and then its four-letter type, so the box begins four
    // bytes before the place where the type is found.
    const size_t mdat = whole.find("mdat") - 4, moov = whole.find("moov") - 4;
    // Within a track the mdhd box comes before the handler box that says "vide". The last mdhd
    // before that word is therefore the video track's, even if a sound track stands first.
    const size_t vide = whole.find("vide", moov), mdhd = whole.rfind("mdhd", vide);
    // cutMdat subtracts these unsigned offsets, and the wrong order would wrap around to a huge
    // length.
    ASSERT_LT(mdat, moov);
    // Keeps half of the picture data and writes the smaller size into the mdat header, so that
    // walking from box to box still arrives at moov. With 1000 bytes of data, 500 stay and the
    // size becomes 508. The moov box is left as it was and still describes all the pictures.
    auto cutMdat = [&] {
        std::string half = whole.substr(mdat + 8, (moov - mdat - 8) / 2);
        std::string b = whole.substr(0, mdat + 8) + half + whole.substr(moov);
        PutBe32(b, mdat, uint32_t(8 + half.size()));
        return b;
    };
    // From its first byte moov can claim at most whole.size() - moov bytes; one more puts its end
    // just past the file.
    auto overlongMoov = [&] {
        std::string b = whole;
        PutBe32(b, moov, uint32_t(whole.size() - moov + 1));
        return b;
    };
    // Adding 4 skips the type, and 12 more skips version and flags, creation time and modification
    // time, which take four bytes each in a version 0 box.
    auto noTimeScale = [&] {
        std::string b = whole;
        PutBe32(b, mdhd + 4 + 12, 0);
        return b;
    };
    struct Case {
        const char* what;
        std::string bytes;
        int answer;
        std::string why;
    } cases[] = {
        {"cut before its moov", whole.substr(0, moov), -1,
         "damaged MP4: no moov box (a cut-off download?)"},
        {"pictures cut out", cutMdat(), -1, "truncated video: its pictures need "},
        {"moov past the end", overlongMoov(), -1, "damaged MP4: the moov box at byte "},
        {"no time scale", noTimeScale(), -1, "damaged MP4: its video track has no time scale"},
        {"not an MP4", whole.substr(0, 4) + "RIFF" + whole.substr(8), 0, ""},
    };
    BookFolder folder({});
    for (auto& c : cases) {
        folder.Write("v.mp4", c.bytes);
        double seconds = 0;
        std::string why;
        EXPECT_EQ(scene_data::ProbeMp4Video(folder.Path() / "v.mp4", seconds, why), c.answer)
            << c.what;
        // Only the start of the reason is compared, because some of the messages go on with
        // numbers that depend on the file.
        EXPECT_EQ(why.substr(0, c.why.size()), c.why) << c.what << ": " << why;
    }
}

// Files that are not MP4 still go to FFmpeg, loaded on demand.
TEST(Mp4Probe, OtherFilesReachTheFullProbe) {
    // The name ends in .mp4 but the bytes hold no box type, so the answer has to come from the
    // content and not from the extension.
    BookFolder folder({{"v.mp4", std::string(3000, 'v')}});
    double seconds = 0;
    std::string why;
    EXPECT_FALSE(scene_data::ProbeVideoLength(folder.Path() / "v.mp4", seconds, why));
    EXPECT_EQ(why.rfind("not a media file it can read", 0), 0u) << why;
}

} // namespace
} // namespace folio::test
