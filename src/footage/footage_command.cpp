/*
 * Runs the footage command from its argument list to its exit code. A request for help is answered
 * before anything is parsed; otherwise ParseFootage fills a FootageOptions, the path file is
 * loaded, the footage is written and a one-line summary is printed. Bad usage prints the usage
 * text to the error stream, while a failed load or write prints only its message. The streams are
 * parameters, so a caller can capture the output; the short overload passes the standard ones.
 */
#include "footage/footage_command.h"

#include "footage/footage_path.h"
#include "footage/footage_writer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace folio::tracking {
namespace {

namespace fs = std::filesystem;

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr const char* kFootageUsage =
    R"(usage: folio footage PATH.json --out DIR|FILE.avi [--frames N]
  Renders the camera path of PATH.json (format folio-footage/1, see src/footage/README.md).
  --out DIR        frames as DIR/frame_00000.png ..., truth in DIR/truth.json,
                   target images in DIR/targets/NAME.png
  --out FILE.avi   Motion-JPEG video (or .mp4), truth in FILE.truth.json,
                   target images in FILE.targets/NAME.png
  --frames N       render only the first N frames
)";

struct FootageOptions {
    fs::path pathFile;
    fs::path output;
    // Negative means no limit: all frames of the path are rendered.
    int frames = -1;
};

// The text must be used up entirely: "12x" stops after two characters and is refused, while "1e3"
// gives 1000. The negated comparison also refuses NaN, and the bound keeps the cast within int. On
// false, frames is left as it was.
bool ParseFrames(const std::string& text, int& frames) {
    try {
        std::size_t used = 0;
        const double d = std::stod(text, &used);
        if (used != text.size() || !(std::abs(d) < 1e9)) {
            return false;
        }
        frames = static_cast<int>(d);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool ParseFootage(const std::vector<std::string>& args, FootageOptions& o, std::ostream& err) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Options with a value take the next argument whatever it looks like, so the presence of
        // one is checked before the index moves on.
        const bool valued = arg == "--out" || arg == "--frames";
        if (valued && i + 1 >= args.size()) {
            err << arg << ": needs a value\n";
            return false;
        }
        if (arg == "--out") {
            o.output = args[++i];
        } else if (arg == "--frames") {
            if (!ParseFrames(args[++i], o.frames)) {
                err << arg << ": not a number: " << args[i] << "\n";
                return false;
            }
        } else if (arg.rfind("--", 0) == 0 || !o.pathFile.empty()) {
            err << "footage: unexpected " << arg << "\n";
            return false;
        } else {
            o.pathFile = arg;
        }
    }
    return true;
}

} // namespace

int FootageCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (std::find_if(args.begin(), args.end(), [](const std::string& a) {
            return a == "--help" || a == "-h";
        }) != args.end()) {
        out << kFootageUsage;
        return kOk;
    }
    FootageOptions o;
    if (!ParseFootage(args, o, err)) {
        err << kFootageUsage;
        return kUsage;
    }
    if (o.pathFile.empty() || o.output.empty()) {
        err << "footage: needs PATH.json and --out\n" << kFootageUsage;
        return kUsage;
    }
    FootagePath path;
    std::string error;
    // The load fills path before the write reads it; if the load fails, nothing is written and
    // error holds the reason.
    if (!LoadFootagePath(o.pathFile, path, error) ||
        !WriteFootage(path, o.output, error, o.frames)) {
        err << "footage: " << error << "\n";
        return kFailed;
    }
    // A limit above the length of the path is cut to it: with 61 frames in the path, --frames 100
    // reports 61.
    const int count = o.frames < 0 ? path.FrameCount() : std::min(o.frames, path.FrameCount());
    out << "wrote " << count << " frames to " << o.output.string() << ", truth in "
        << TruthFileFor(o.output).string() << ", target images in "
        << TargetsFolderFor(o.output).string() << "\n";
    return kOk;
}

int FootageCommand(const std::vector<std::string>& args) {
    return FootageCommand(args, std::cout, std::cerr);
}

} // namespace folio::tracking
