// The track, targets and footage commands end to end.
#include "footage/footage_command.h"
#include "footage/procedural_image.h"
#include "tracking/commands.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <stdlib.h>

namespace folio::tracking {
namespace {

namespace fs = std::filesystem;

using Command = int (*)(const std::vector<std::string>&, std::ostream&, std::ostream&);

// A folder of this process's own, so parallel checkouts never share one; removed at exit.
fs::path TempDir(const std::string& name) {
    // Must be declared before the sweep object: statics are destroyed in reverse order, so the
    // list is still alive when the sweep's destructor walks it.
    static std::vector<fs::path> made;
    static const struct Sweep {
        ~Sweep() {
            for (const auto& p : made) {
                // The overload taking an error code is used because an exception leaving a
                // destructor would end the process.
                std::error_code ignored;
                fs::remove_all(p, ignored);
            }
        }
    } sweep;
    std::string pattern = (fs::path(::testing::TempDir()) / ("commands_" + name + "_XXXXXX"));
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and
    // afterwards the pattern is the real folder name.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make " << pattern;
    }
    made.emplace_back(pattern);
    return pattern;
}

// Runs a command in-process and returns its exit code. The text is standard output followed by the
// error stream, so the tests that parse it as JSON also fail if a successful run prints anything
// to the error stream.
int Call(Command command, const std::vector<std::string>& args, std::string* out = nullptr) {
    std::ostringstream o;
    std::ostringstream e;
    const int code = command(args, o, e);
    if (out != nullptr) {
        *out = o.str() + e.str();
    }
    return code;
}

// Fixes the exit codes: 0 for help, 2 for a command line that cannot be used, and 1 when the
// arguments are well formed but the work fails, as with a clip that does not exist.
TEST(CommandsTest, HelpAndBadUsage) {
    for (Command c : {Command(TrackCommand), Command(TargetsCommand), Command(FootageCommand)}) {
        std::string text;
        EXPECT_EQ(Call(c, {"--help"}, &text), 0);
        EXPECT_NE(text.find("usage: folio"), std::string::npos);
        EXPECT_EQ(Call(c, {}, &text), 2);
        EXPECT_EQ(Call(c, {"--bogus"}, &text), 2);
    }
    std::string text;
    EXPECT_EQ(Call(TrackCommand, {"clip.avi"}, &text), 2) << "no target";
    EXPECT_EQ(Call(TrackCommand, {"/nonexistent.avi", "--target", "a.png"}, &text), 1);
    EXPECT_NE(text.find("/nonexistent.avi"), std::string::npos);
}

// Renders a short clip to a folder and gives that folder to the tracker. Keyframes from 0 to 0.3 s
// at 30 frames per second make 0.3 * 30 + 1 = 10 frames, both ends included.
TEST(CommandsTest, FootageThenTrackFindsTheCover) {
    const fs::path dir = TempDir("footage");
    cv::imwrite((dir / "cover.png").string(), MakeCoverImage(6));
    std::ofstream(dir / "path.json") << R"({"format": "folio-footage/1", "seed": 2,
      "targets": [{"name": "cover", "image": "cover.png", "width": 0.15}],
      "keyframes": [{"time": 0, "camera": [0, 0, 0.3], "noise": 2},
                    {"time": 0.3, "camera": [0.02, 0, 0.3]}]})";
    std::string text;
    ASSERT_EQ(Call(FootageCommand,
                   {(dir / "path.json").string(), "--out", (dir / "frames").string()}, &text),
              0)
        << text;
    EXPECT_NE(text.find("wrote 10 frames"), std::string::npos) << text;
    ASSERT_EQ(Call(TrackCommand,
                   {(dir / "frames").string(), "--target", "page=" + (dir / "cover.png").string()},
                   &text),
              0)
        << text;
    std::istringstream lines(text);
    std::string line;
    std::vector<nlohmann::json> frames;
    while (std::getline(lines, line)) {
        // Each output line must be a complete JSON object of its own; parse throws on anything
        // else and fails the test.
        frames.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(frames.size(), 10u);
    EXPECT_TRUE(frames[0]["targets"].empty()) << "found after two good frames";
    ASSERT_EQ(frames[9]["targets"].size(), 1u);
    // The footage calls this target cover, so the name page can only have come from the part
    // before the equals sign in the argument.
    EXPECT_EQ(frames[9]["targets"][0]["name"], "page");
    EXPECT_NEAR(frames[9]["time"].get<double>(), 0.3, 1e-6);
}

// A file's answer must not hang on the machine's speed: with many targets, the one listed last is
// found in a single still image however long the search takes.
TEST(CommandsTest, StillImageFindsTheLastOfManyTargets) {
    const fs::path dir = TempDir("many");
    // Only the path goes in here; the image itself is written further down, before the command
    // runs.
    std::vector<std::string> args{(dir / "frame.png").string()};
    constexpr int kTargets = 40;
    cv::Mat last;
    for (int i = 0; i < kTargets; ++i) {
        const cv::Mat cover = MakeCoverImage(300 + i, {240, 320});
        const std::string file = (dir / ("t" + std::to_string(i) + ".png")).string();
        cv::imwrite(file, cover);
        args.insert(args.end(), {"--target", file});
        // After the loop this is the cover of t39, the last target listed and the only one drawn
        // into the frame.
        last = cover;
    }
    cv::Mat frame = MakeDeskImage(4, {640, 480});
    const std::vector<cv::Point2f> from{{0, 0}, {240, 0}, {240, 320}, {0, 320}};
    const std::vector<cv::Point2f> to{{200, 90}, {420, 110}, {440, 400}, {190, 380}};
    // The transparent border leaves the desk pixels outside the warped cover as they are. The
    // cover's corner (0, 0) goes to (200, 90), which is where the 200 in the last check comes
    // from.
    cv::warpPerspective(last, frame, cv::getPerspectiveTransform(from, to), frame.size(),
                        cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    cv::imwrite((dir / "frame.png").string(), frame);
    std::string text;
    ASSERT_EQ(Call(TrackCommand, args, &text), 0) << text;
    // Parsing the whole text at once also proves that a still image gives a single result, since a
    // second object would make parse throw.
    const auto line = nlohmann::json::parse(text);
    ASSERT_EQ(line["targets"].size(), 1u) << text;
    EXPECT_EQ(line["targets"][0]["name"], "t" + std::to_string(kTargets - 1));
    EXPECT_NEAR(line["targets"][0]["corners"][0][0].get<double>(), 200, 1.5);
}

TEST(CommandsTest, TargetsNamesThePoorImages) {
    const fs::path dir = TempDir("targets");
    cv::imwrite((dir / "cover.png").string(), MakeCoverImage(7));
    // The blank page lies one folder down, so the test also covers the search of subfolders.
    fs::create_directories(dir / "pages");
    cv::imwrite((dir / "pages" / "blank.png").string(), MakePlainImage(7));
    std::string text;
    ASSERT_EQ(Call(TargetsCommand, {dir.string()}, &text), 0) << text;
    EXPECT_NE(text.find("blank.png: score"), std::string::npos) << text;
    // Cuts off the score lines, where a good image may be named as well. If the heading is absent,
    // find returns npos and substr throws, which fails the test.
    const std::string verdict = text.substr(text.find("will track poorly:"));
    EXPECT_NE(verdict.find("blank.png"), std::string::npos) << text;
    EXPECT_EQ(verdict.find("cover.png"), std::string::npos) << text;

    ASSERT_EQ(Call(TargetsCommand, {(dir / "cover.png").string(), "--json"}, &text), 0);
    // A single image with --json gives one plain object, not a list.
    const auto rating = nlohmann::json::parse(text);
    EXPECT_EQ(rating["poor"], false);
    EXPECT_GT(rating["features"].get<int>(), 150);
}

} // namespace
} // namespace folio::tracking
