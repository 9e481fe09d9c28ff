/*
 * Implements two command-line tools: one follows target images through a video, folder, image or
 * camera and prints a JSON line per frame, the other rates images as targets. The tracking command
 * parses its arguments into options, opens the source, adjusts the settings to the kind of source,
 * and only then builds the tracker and feeds it frame by frame. The rating command expands its
 * inputs to a list of images first and rates them one after another. Results go to `out` and
 * messages to `err`, and the returned number is meant as the process's exit code.
 */
#include "tracking/commands.h"

#include "tracking/cv_image.h"
#include "tracking/frame_source.h"
#include "tracking/target_rating.h"
#include "tracking/tracker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>

namespace folio::tracking {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kOk = 0;
constexpr int kFailed = 1;
// Kept apart from kFailed so that a script can tell a wrong command line from work that failed.
constexpr int kUsage = 2;

// Some defaults quoted here are set elsewhere in the code, such as 30 frames per second in
// TrackOptions and the single-image and file rules in TrackCommand; change both together.
constexpr const char* kTrackUsage =
    R"(usage: folio track SRC --target IMAGE [--target IMAGE ...] [options]
  SRC                a video file, a folder of images, an image, or a camera (/dev/videoN or N)
  --target IMAGE     a target image; its name is the file name without extension,
                     or give NAME=IMAGE
  --draw DIR         save each frame with the found targets outlined
  --cache DIR        keep target features here between runs
  --frames N         stop after N frames
  --fps F            frame rate of an image folder (default 30)
  --found-frames N   good frames before a target is found (default 2; 1 for a single image)
  --lost-frames N    failed frames before a target is lost (default 3)
  --max-tracked N    most targets tracked at once (default 4)
  --budget-ms MS     detection time per frame, 0 for no limit (default 8 for a camera,
                     none for files, whose search is limited by targets tried only)
  --budget-targets N targets verified per search, 0 for no limit (default 6)
  --smoothing S      0 (off) .. 1 (strongest), default 0.5
Prints one JSON line per frame: {"frame":N,"time":T,"targets":[{"name":...,"corners":[[x,y],...]}]}
with corners top-left, top-right, bottom-right, bottom-left in frame pixels.
)";

constexpr const char* kTargetsUsage =
    R"(usage: folio targets BOOK|IMAGE|DIR ... [--json]
  Rates each target image (in folders: every image, recursively) by its features and how
  evenly they cover it, and names the images that will track poorly.
  --json   one JSON object per image instead of text
)";

// Looked for before any parsing and at any position, so help wins even when the rest of the line
// is wrong.
bool WantsHelp(const std::vector<std::string>& args) {
    return std::find_if(args.begin(), args.end(), [](const std::string& a) {
               return a == "--help" || a == "-h";
           }) != args.end();
}

// A cursor over the arguments. It refers to the list and the error stream without owning them, so
// both must outlive it.
class Args {
public:
    Args(const std::vector<std::string>& args, std::ostream& err) : args_(args), err_(err) {}

    bool Done() const { return i_ >= args_.size(); }
    const std::string& Peek() const { return args_[i_]; }
    // No bounds check here: call it only while Done() is false.
    std::string Take() { return args_[i_++]; }

    // Takes the next argument whatever it looks like, so the -1 in "--frames -1" is a value and
    // not an option.
    std::optional<std::string> Value(const std::string& option) {
        if (Done()) {
            err_ << option << ": needs a value\n";
            return std::nullopt;
        }
        return Take();
    }

    // Reads every number as a double and converts it, so "2.7" for a whole-number option becomes
    // 2. `out` keeps its old value on failure.
    template <typename T> bool Number(const std::string& option, T& out) {
        const auto v = Value(option);
        if (!v) {
            return false;
        }
        try {
            std::size_t used = 0;
            const double d = std::stod(*v, &used);
            // std::stod stops quietly at the first odd character: "30fps" gives 30 with two
            // characters used of five. The throw sends that to the same message as text with no
            // number at all.
            if (used != v->size()) {
                throw std::invalid_argument(*v);
            }
            out = static_cast<T>(d);
            return true;
        } catch (const std::exception&) {
            err_ << option << ": not a number: " << *v << "\n";
            return false;
        }
    }

private:
    const std::vector<std::string>& args_;
    std::ostream& err_;
    std::size_t i_ = 0;
};

double Round2(double v) {
    return std::round(v * 100) / 100;
}

// Splits at the first equals sign: "cover=a=b.png" is image "a=b.png" named "cover". Without one,
// "books/page1.jpg" is named "page1". A leading equals sign leaves no name, so the whole text is
// then the image.
TargetEntry ParseTarget(const std::string& text) {
    TargetEntry entry;
    const auto eq = text.find('=');
    if (eq != std::string::npos && eq > 0) {
        entry.name = text.substr(0, eq);
        entry.image = text.substr(eq + 1);
    } else {
        entry.image = text;
        entry.name = fs::path(text).stem().string();
    }
    return entry;
}

struct TrackOptions {
    std::string source;
    std::vector<TargetEntry> targets;
    fs::path draw;
    // Negative means until the source ends.
    long long frames = -1;
    double fps = 30;
    // These two record that the user chose a value, even one equal to the default, so that
    // TrackCommand doesn't replace it.
    bool foundGiven = false;
    bool budgetGiven = false;
    TrackerSettings settings;
};

// Prints its own message for the first fault and stops there; the caller adds the usage text. The
// options may be partly filled after false.
bool ParseTrack(const std::vector<std::string>& args, TrackOptions& o, std::ostream& err) {
    Args a(args, err);
    while (!a.Done()) {
        const std::string arg = a.Take();
        bool ok = true;
        if (arg == "--target") {
            const auto v = a.Value(arg);
            ok = v.has_value();
            if (ok) {
                o.targets.push_back(ParseTarget(*v));
            }
        } else if (arg == "--draw" || arg == "--cache") {
            const auto v = a.Value(arg);
            ok = v.has_value();
            if (ok) {
                (arg == "--draw" ? o.draw : o.settings.cacheDir) = *v;
            }
        } else if (arg == "--frames") {
            ok = a.Number(arg, o.frames);
        } else if (arg == "--fps") {
            ok = a.Number(arg, o.fps);
        } else if (arg == "--found-frames") {
            ok = a.Number(arg, o.settings.foundFrames);
            o.foundGiven = true;
        } else if (arg == "--lost-frames") {
            ok = a.Number(arg, o.settings.lostFrames);
        } else if (arg == "--max-tracked") {
            ok = a.Number(arg, o.settings.maxTracked);
        } else if (arg == "--budget-ms") {
            ok = a.Number(arg, o.settings.detectBudgetMs);
            o.budgetGiven = true;
        } else if (arg == "--budget-targets") {
            ok = a.Number(arg, o.settings.detectBudgetTargets);
        } else if (arg == "--smoothing") {
            ok = a.Number(arg, o.settings.smoothing);
        } else if (arg.rfind("--", 0) == 0) {
            // Only a double dash marks an option; an argument with a single dash is taken as the
            // source.
            err << "track: unknown option " << arg << "\n";
            ok = false;
        } else if (o.source.empty()) {
            o.source = arg;
        } else {
            err << "track: more than one source: " << arg << "\n";
            ok = false;
        }
        if (!ok) {
            return false;
        }
    }
    // Checked after the loop because the source and the options may come in any order.
    if (o.source.empty() || o.targets.empty()) {
        err << "track: needs a source and at least one --target\n";
        return false;
    }
    return true;
}

json FrameJson(long long index, double time, const std::vector<TargetReport>& reports) {
    // An explicit array makes a frame without tracked targets print [] where a default json value
    // would print null.
    json targets = json::array();
    for (const TargetReport& r : reports) {
        if (!r.tracked) {
            continue;
        }
        json corners = json::array();
        for (const Point2& p : r.corners) {
            corners.push_back({Round2(p.x), Round2(p.y)});
        }
        // The library makes an object of a list of pairs that start with a string, while the two
        // bare numbers above become an [x,y] array.
        targets.push_back({{"name", r.name}, {"corners", corners}});
    }
    return {{"frame", index}, {"time", std::round(time * 1e6) / 1e6}, {"targets", targets}};
}

bool DrawFrame(const Frame& frame, const std::vector<TargetReport>& reports, const fs::path& dir,
               long long index, std::ostream& err) {
    // Drawn on a deep copy, so the caller's frame keeps its pixels.
    cv::Mat image = AsMat(frame.View()).clone();
    // A grey image has no channel for the green outline.
    if (image.channels() == 1) {
        cv::cvtColor(image, image, cv::COLOR_GRAY2BGR);
    }
    for (const TargetReport& r : reports) {
        if (!r.tracked) {
            continue;
        }
        std::vector<cv::Point> poly;
        for (const Point2& p : r.corners) {
            // Corners have pixel centres at half-integers, OpenCV at integers, and polylines gets
            // sixteenths of a pixel through its shift of 4. So 10.5 becomes 10.5 * 16 - 8 = 160,
            // which is exactly pixel 10.
            poly.emplace_back(cvRound(p.x * 16 - 8), cvRound(p.y * 16 - 8));
        }
        cv::polylines(image, poly, true, cv::Scalar(0, 255, 0), 2, cv::LINE_AA, 4);
        // putText takes whole pixels, hence the division by 16; the name sits 6 pixels above the
        // top-left corner.
        cv::putText(image, r.name, cv::Point(poly[0].x / 16, poly[0].y / 16 - 6),
                    cv::FONT_HERSHEY_SIMPLEX, 0.6, cv::Scalar(0, 255, 0), 2, cv::LINE_AA);
    }
    char name[32];
    // Frame 7 becomes frame_00007.png; the padding keeps names in frame order up to 99999, and the
    // buffer holds even the longest index.
    std::snprintf(name, sizeof name, "frame_%05lld.png", index);
    if (!cv::imwrite((dir / name).string(), image)) {
        err << (dir / name).string() << ": cannot write\n";
        return false;
    }
    return true;
}

// Appends to `images`. Anything that is not a folder goes in unchecked, whatever its extension, so
// a mistyped path still gets its line in the ratings.
void CollectImages(const fs::path& input, std::vector<fs::path>& images) {
    std::error_code ec;
    if (!fs::is_directory(input, ec)) {
        images.push_back(input);
        return;
    }
    std::vector<fs::path> found;
    for (const auto& e : fs::recursive_directory_iterator(input, ec)) {
        std::string ext = e.path().extension().string();
        // Lower case lets ".JPG" match. The unsigned char matters because std::tolower is
        // undefined for negative values.
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (e.is_regular_file(ec) && (ext == ".png" || ext == ".jpg" || ext == ".jpeg")) {
            found.push_back(e.path());
        }
    }
    // Directory order is unspecified, so sorting makes the output repeatable. Each folder is
    // sorted by itself, and the inputs keep their command-line order.
    std::sort(found.begin(), found.end());
    images.insert(images.end(), found.begin(), found.end());
}

std::string RatingLine(const TargetRating& r) {
    if (!r.readable) {
        return r.image + ": unreadable (" + r.reason + ")";
    }
    char text[160];
    // Only numbers go through the fixed buffer; the path and reason, of unknown length, are joined
    // as strings. Fractions print as whole percents: 0.756 gives 76%.
    std::snprintf(text, sizeof text, "score %d, %d features, coverage %d%%, distinct %d%%", r.score,
                  r.features, static_cast<int>(std::lround(r.coverage * 100)),
                  static_cast<int>(std::lround(r.distinctiveness * 100)));
    return r.image + ": " + text + (r.poor ? " - poor: " + r.reason : "");
}

// The keys are the same for readable and unreadable images, and coverage stays a fraction here:
// 0.756 gives 0.76, not 76.
json RatingJson(const TargetRating& r) {
    return {{"image", r.image},
            {"readable", r.readable},
            {"features", r.features},
            {"coverage", Round2(r.coverage)},
            {"distinct", Round2(r.distinctiveness)},
            {"score", r.score},
            {"poor", r.poor},
            {"reason", r.reason}};
}

} // namespace

int TrackCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (WantsHelp(args)) {
        out << kTrackUsage;
        return kOk;
    }
    TrackOptions o;
    if (!ParseTrack(args, o, err)) {
        err << kTrackUsage;
        return kUsage;
    }
    std::string error;
    std::unique_ptr<FrameSource> source = FrameSource::Open(o.source, error, o.fps);
    if (!source) {
        err << "track: " << error << "\n";
        return kFailed;
    }
    // A single image offers just one good frame, so waiting for the usual two would never report a
    // target.
    if (!o.foundGiven && source->FrameCount() == 1) {
        o.settings.foundFrames = 1;
    }
    // A file's answer must not depend on the machine: its search budget counts targets only.
    if (!o.budgetGiven && !source->IsLive()) {
        o.settings.detectBudgetMs = 0;
    }
    // Made only after the settings are final, since both adjustments above depend on the opened
    // source.
    Tracker tracker(o.settings);
    if (!tracker.SetTargets(o.targets, error)) {
        err << "track: " << error << "\n";
        return kFailed;
    }
    if (!o.draw.empty()) {
        // A failure here is not reported at once; it shows when the first frame cannot be written.
        std::error_code ec;
        fs::create_directories(o.draw, ec);
    }
    Frame frame;
    double time = 0;
    // The limit is tested before reading, so with --frames 3 no fourth frame is fetched from the
    // source.
    for (long long i = 0; (o.frames < 0 || i < o.frames) && source->Next(frame, time); ++i) {
        const auto& reports = tracker.ProcessFrame(frame, time);
        out << FrameJson(i, time, reports).dump() << "\n";
        // The frame's JSON line is already out by now, so a failed drawing ends the run without
        // losing that result.
        if (!o.draw.empty() && !DrawFrame(frame, reports, o.draw, i, err)) {
            return kFailed;
        }
    }
    return kOk;
}

int TargetsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (WantsHelp(args)) {
        out << kTargetsUsage;
        return kOk;
    }
    bool asJson = false;
    std::vector<fs::path> images;
    for (const std::string& a : args) {
        if (a == "--json") {
            // Takes effect for all images wherever it stands, because nothing is printed until the
            // arguments are read.
            asJson = true;
        } else if (a.rfind("--", 0) == 0) {
            err << "targets: unknown option " << a << "\n" << kTargetsUsage;
            return kUsage;
        } else {
            CollectImages(a, images);
        }
    }
    // Folders that hold no matching image end up here too.
    if (images.empty()) {
        err << "targets: no images given\n" << kTargetsUsage;
        return kUsage;
    }
    std::vector<std::string> poor;
    // One unreadable image doesn't stop the others from being rated, but it makes the command
    // return kFailed at the end. Poor images don't change the return value.
    bool unreadable = false;
    for (const fs::path& image : images) {
        const TargetRating r = RateTarget(image);
        out << (asJson ? RatingJson(r).dump() : RatingLine(r)) << "\n";
        unreadable = unreadable || !r.readable;
        if (r.readable && r.poor) {
            poor.push_back(r.image);
        }
    }
    // Left out for JSON so that each output line remains one object.
    if (!asJson) {
        if (poor.empty()) {
            out << "all " << images.size() << " targets should track well\n";
        } else {
            out << "will track poorly:";
            for (const std::string& p : poor) {
                out << " " << p;
            }
            out << "\n";
        }
    }
    return unreadable ? kFailed : kOk;
}

int TrackCommand(const std::vector<std::string>& args) {
    return TrackCommand(args, std::cout, std::cerr);
}

int TargetsCommand(const std::vector<std::string>& args) {
    return TargetsCommand(args, std::cout, std::cerr);
}

} // namespace folio::tracking
