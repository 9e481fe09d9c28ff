// What `folio check` finds past the field kinds: canvases without their size, covers that will
// track poorly (with --targets), sound files named for another format.
#include "app/book_checks.h"
#include "app/commands.h"
#include "book_folder.h"
#include "tracking/target_rating.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace folio::test {
namespace {

// Reads in binary so that image and audio bytes reach the book unchanged. A file that can't be
// opened gives an empty string, not an error.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One book and what the report must show for it. `text` is a fragment, so a case can leave out the
// parts of the output it doesn't care about. `name` becomes part of the test's name, so it must be
// unique and made of letters and digits.
struct CheckCase {
    const char* name;
    std::map<std::string, std::string> files;
    int exitCode;
    std::string text;
    bool held = true; // whether the report holds `text`
};

class BookChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(BookChecks, ReportsAtTheRightPlace) {
    // The rating reaches the app through a callback, so it has to be in place before CheckCommand
    // runs with --targets. The lambda just repacks the tracker's result into the app's own type.
    app::SetTargetRater([](const std::string& file) {
        tracking::TargetRating r = tracking::RateTarget(file);
        return app::TargetScore{r.readable, r.score, r.reason};
    });
    BookFolder folder(GetParam().files);
    std::ostringstream out, err;
    // --targets is passed for each case, although just FlatCover has an image target. Warnings
    // alone leave the exit code at 0; an error makes it 2.
    EXPECT_EQ(app::CheckCommand({folder.Path().string(), "--targets"}, out, err),
              GetParam().exitCode)
        << out.str();
    // Comparing the search result with `held` covers both directions: CanvasWithItsSize has `held`
    // false, so finding "referenceResolution" anywhere in the output fails it.
    EXPECT_EQ(out.str().find(GetParam().text) != std::string::npos, GetParam().held)
        << GetParam().text << "\n"
        << out.str();
}

// The argument is pasted into the array as text, so it may hold several components separated by
// commas, as SoundsNamedForTheirFormats does.
std::string One(const std::string& component) {
    return SceneWith(R"([{"name": "A", "components": [)" + component + "]}]");
}

// The fuzz corpus's sound files, without the byte that picks the fuzzer's decoder.
std::string Sound(const std::string& name) {
    // If the sample is missing, FileBytes gives an empty string and substr(1) throws
    // std::out_of_range, so the failure shows up while the cases are being built.
    return FileBytes(std::string(FOLIO_AUDIO_SAMPLES) + "/" + name).substr(1);
}

// A warning about an absent field points at the component's opening brace, here column 87, as
// there is no key to point at. One about a field that is present points at its key: FlatCover's
// "image" starts 24 characters after the brace, which gives column 111. The sound warnings name
// the audio file itself and carry no line or column.
INSTANTIATE_TEST_SUITE_P(
    Check, BookChecks,
    ::testing::Values(
        CheckCase{"CanvasWithoutItsSize",
                  {{"scenes/start.json", One(R"({"type": "Canvas"})")}},
                  0,
                  "scenes/start.json:1:87: warning: objects[0]{A}.components[0]: "
                  "Canvas.referenceResolution is not set: the canvas is laid out as if made at "
                  "1080x1920"},
        CheckCase{"PackageCanvasWithoutItsSize",
                  {{"scenes/start.json", One(R"({"type": "Linker"})")},
                   {"content-src/Page/manifest.json",
                    R"({"format": "folio-package/1", "scenes": {"Page": "scenes/page.json"}})"},
                   {"content-src/Page/scenes/page.json", One(R"({"type": "Canvas"})")}},
                  0,
                  "content-src/Page/scenes/page.json:1:87: warning: objects[0]{A}.components[0]: "
                  "Canvas.referenceResolution is not set"},
        CheckCase{
            "CanvasWithAnUnusableSize",
            {{"scenes/start.json", One(R"({"type": "Canvas", "referenceResolution": [1280, 0]})")}},
            2,
            "objects[0]{A}.components[0].referenceResolution: expected [width, height] in "
            "pixels, each 1..16384, got [1280, 0]"},
        CheckCase{
            "CanvasWithOneSide",
            {{"scenes/start.json", One(R"({"type": "Canvas", "referenceResolution": [1280]})")}},
            2,
            "got [1280]"},
        CheckCase{"CanvasWithItsSize",
                  {{"scenes/start.json",
                    One(R"({"type": "Canvas", "referenceResolution": [1280, 720]})")}},
                  0,
                  "referenceResolution",
                  false},
        CheckCase{"FlatCover",
                  {{"scenes/start.json",
                    One(R"({"type": "ImageTarget", "image": "images/flat.png", "width": 0.2})")},
                   {"images/flat.png", FileBytes(FOLIO_FLAT_IMAGE)}},
                  0,
                  "scenes/start.json:1:111: warning: objects[0]{A}.components[0].image: "
                  "images/flat.png rates 0 of 100 as a target and will track poorly: few "
                  "features (0)"},
        CheckCase{"Mp3NamedWav",
                  {{"scenes/start.json", One(R"({"type": "AudioSource", "clip": "audio/a.wav"})")},
                   {"audio/a.wav", Sound("sine_0.1s.mp3")}},
                  0,
                  "audio/a.wav: warning: holds MP3 audio, not the WAV its name says"},
        CheckCase{"OggNamedMp3",
                  {{"scenes/start.json", One(R"({"type": "AudioSource", "clip": "audio/a.mp3"})")},
                   {"audio/a.mp3", Sound("sine_0.1s.ogg")}},
                  0,
                  "audio/a.mp3: warning: holds Ogg audio, not the MP3 its name says"},
        CheckCase{"SoundsNamedForTheirFormats",
                  {{"scenes/start.json", One(R"({"type": "AudioSource", "clip": "audio/a.mp3"},
                           {"type": "Linker", "clip": "audio/b.m4a"},
                           {"type": "Linker", "clip": "audio/c.flac"})")},
                   {"audio/a.mp3", Sound("sine_0.1s.mp3")},
                   {"audio/b.m4a", Sound("sine_0.1s_aac.m4a")},
                   {"audio/c.flac", Sound("sine_0.1s.flac")}},
                  0,
                  "holds",
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace folio::test
