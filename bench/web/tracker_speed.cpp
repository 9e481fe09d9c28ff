// The tracker's speed on one host, built natively and for wasm from this one file, so that
// tracker_speed.py can alternate the two on the same footage and compare medians.
//   tracker_speed covers DIR COUNT                          COUNT foreign covers, DIR/others.txt
//   tracker_speed recognize FRAMES TARGETS.txt FIRST COUNT  a full search in each frame
//   tracker_speed track FRAMES TARGETS.txt COUNT            the tracked frame over the footage
//   tracker_speed gray|gray3 FRAMES COUNT                   the camera picture's conversions
// FRAMES: frame_%05d.png files; TARGETS.txt: one `name width image` line per target. Prints one
// JSON line: median and mean milliseconds, how many frames found a target, a checksum of the
// decoded frames (both hosts must show the same) and each frame's milliseconds.
#include "footage/procedural_image.h"
#include "tracking/cv_image.h"
#include "tracking/rgba_to_gray.h"
#include "tracking/tracker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

namespace folio::tracking {
namespace {

using Clock = std::chrono::steady_clock;

struct Timings {
    std::vector<double> ms;
    int found = 0;
    unsigned long long checksum = 0;
};

void AddToChecksum(unsigned long long& sum, const Frame& frame) {
    for (std::uint8_t v : frame.pixels) {
        sum = sum * 1099511628211ULL ^ v;
    }
}

// Gray, as the page hands its pictures to the tracker: their conversion is measured on its own.
bool LoadFrame(const std::string& dir, int index, Frame& frame, bool gray = true) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%05d.png", index);
    cv::Mat image;
    std::string error;
    if (!ReadImage(dir + name, image, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    frame = ToFrame(gray ? ToGray(image) : image);
    return true;
}

double MillisecondsOf(Tracker& tracker, const Frame& frame, double time, bool& tracked) {
    const Clock::time_point start = Clock::now();
    const std::vector<TargetReport>& reports = tracker.ProcessFrame(frame, time);
    tracked = std::any_of(reports.begin(), reports.end(),
                          [](const TargetReport& r) { return r.tracked; });
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Up to the footage's first second once, untimed, then every track dropped: wasm starts in V8's
// baseline code and is compiled again optimised once hot, and either host's first frames pay
// for first allocations. A page pays for those once, not per frame.
void WarmUp(Tracker& tracker, const std::vector<Frame>& footage) {
    const std::size_t frames = std::min<std::size_t>(footage.size(), 30);
    for (std::size_t i = 0; i < frames; ++i) {
        tracker.ProcessFrame(footage[i], static_cast<double>(i) / 30.0);
    }
    tracker.Reset();
}

bool ReadTargets(const std::string& list, std::vector<TargetEntry>& targets) {
    std::ifstream in(list);
    TargetEntry entry;
    std::string image;
    while (in >> entry.name >> entry.width >> image) {
        entry.image = image;
        targets.push_back(entry);
    }
    if (targets.empty()) {
        std::fprintf(stderr, "%s: no targets\n", list.c_str());
    }
    return !targets.empty();
}

// Drawn by one host only and read from files by both: the hosts' drawing differs a little.
bool DrawCovers(const std::string& dir, int count) {
    std::ofstream list(dir + "/others.txt");
    for (int i = 0; i < count; ++i) {
        const std::string file = dir + "/other" + std::to_string(i) + ".png";
        if (!cv::imwrite(file, i % 3 == 2 ? MakePageImage(100 + i) : MakeCoverImage(100 + i))) {
            std::fprintf(stderr, "%s: cannot write\n", file.c_str());
            return false;
        }
        list << "other" << i << " 0.15 " << file << "\n";
    }
    return true;
}

// Each frame a search from nothing through the whole database, without a time budget.
bool Recognize(const std::string& frames, const std::string& list, int first, int count,
               Timings& out) {
    std::vector<TargetEntry> targets;
    if (!ReadTargets(list, targets)) {
        return false;
    }
    TrackerSettings settings;
    settings.foundFrames = 1;
    settings.detectBudgetMs = 0;
    Tracker tracker(settings);
    std::string error;
    if (!tracker.SetTargets(targets, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    Frame frame;
    if (!LoadFrame(frames, first, frame)) {
        return false;
    }
    WarmUp(tracker, {frame});
    for (int i = 0; i < count; ++i) {
        if (!LoadFrame(frames, first + i, frame)) {
            return false;
        }
        AddToChecksum(out.checksum, frame);
        tracker.Reset();
        bool tracked = false;
        out.ms.push_back(MillisecondsOf(tracker, frame, 0, tracked));
        out.found += tracked ? 1 : 0;
    }
    return true;
}

bool Track(const std::string& frames, const std::string& list, int count, Timings& out) {
    std::vector<TargetEntry> targets;
    if (!ReadTargets(list, targets)) {
        return false;
    }
    // The same searches on both hosts: a time budget would cut the slower host's short, and the
    // two would no longer do the same work.
    TrackerSettings settings;
    settings.detectBudgetMs = 0;
    Tracker tracker(settings);
    std::string error;
    if (!tracker.SetTargets(targets, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    // Every frame is decoded first, so the timed loop holds only the tracker's work.
    std::vector<Frame> footage(count);
    for (int i = 0; i < count; ++i) {
        if (!LoadFrame(frames, i, footage[i])) {
            return false;
        }
        AddToChecksum(out.checksum, footage[i]);
    }
    WarmUp(tracker, footage);
    for (int i = 0; i < count; ++i) {
        bool tracked = false;
        out.ms.push_back(MillisecondsOf(tracker, footage[i], i / 30.0, tracked));
        out.found += tracked ? 1 : 0;
    }
    return true;
}

// A camera picture as the page hands it over, RGBA.
bool LoadRgba(const std::string& frames, cv::Mat& rgba) {
    Frame frame;
    if (!LoadFrame(frames, 0, frame, false)) {
        return false;
    }
    cv::cvtColor(AsMat(frame.View()), rgba,
                 frame.channels == 4 ? cv::COLOR_BGRA2RGBA : cv::COLOR_BGR2RGBA);
    return true;
}

// The picture's way from the page to the tracker and the background, each frame: in one pass
// to gray and a copy of the colours, or as three passes (a swizzle to BGRA, cvtColor to gray, a
// swizzle back to RGBA).
bool Conversion(const std::string& frames, bool onePass, int count, Timings& out) {
    cv::Mat rgba;
    if (!LoadRgba(frames, rgba)) {
        return false;
    }
    const std::size_t pixels = rgba.total();
    std::vector<std::uint8_t> bgra(pixels * 4), background(pixels * 4);
    cv::Mat gray(rgba.size(), CV_8UC1);
    for (int n = 0; n < count; ++n) {
        const Clock::time_point start = Clock::now();
        const std::uint8_t* in = rgba.data;
        if (onePass) {
            RgbaToGray(in, pixels, gray.data);
            std::copy(in, in + pixels * 4, background.data());
        } else {
            for (std::size_t i = 0; i < pixels * 4; i += 4) {
                bgra[i] = in[i + 2];
                bgra[i + 1] = in[i + 1];
                bgra[i + 2] = in[i];
                bgra[i + 3] = in[i + 3];
            }
            cv::cvtColor(cv::Mat(rgba.size(), CV_8UC4, bgra.data()), gray, cv::COLOR_BGRA2GRAY);
            for (std::size_t i = 0; i < pixels * 4; i += 4) {
                background[i] = bgra[i + 2];
                background[i + 1] = bgra[i + 1];
                background[i + 2] = bgra[i];
                background[i + 3] = 255;
            }
        }
        out.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        out.checksum += gray.data[n % pixels] + background[n % pixels];
    }
    out.found = count;
    return true;
}

} // namespace
} // namespace folio::tracking

int main(int argc, char** argv) {
    using namespace folio::tracking;
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The browser runs the tracker on one thread; so does the desktop here.
    cv::setNumThreads(1);
    Timings timings;
    bool ok = false;
    if (args.size() == 3 && args[0] == "covers") {
        return DrawCovers(args[1], std::stoi(args[2])) ? 0 : 1;
    }
    if (args.size() == 3 && (args[0] == "gray" || args[0] == "gray3")) {
        ok = Conversion(args[1], args[0] == "gray", std::stoi(args[2]), timings);
    } else if (args.size() == 5 && args[0] == "recognize") {
        ok = Recognize(args[1], args[2], std::stoi(args[3]), std::stoi(args[4]), timings);
    } else if (args.size() == 4 && args[0] == "track") {
        ok = Track(args[1], args[2], std::stoi(args[3]), timings);
    } else {
        std::fprintf(stderr,
                     "usage: tracker_speed covers DIR COUNT | recognize FRAMES TARGETS "
                     "FIRST COUNT | track FRAMES TARGETS COUNT | gray|gray3 FRAMES COUNT\n");
        return 2;
    }
    if (!ok || timings.ms.empty()) {
        return 1;
    }
    std::vector<double> sorted = timings.ms;
    std::sort(sorted.begin(), sorted.end());
    const double mean =
        std::accumulate(sorted.begin(), sorted.end(), 0.0) / static_cast<double>(sorted.size());
    std::printf("{\"medianMs\": %.4f, \"meanMs\": %.4f, \"frames\": %zu, \"found\": %d, "
                "\"checksum\": \"%016llx\", \"ms\": [",
                sorted[sorted.size() / 2], mean, sorted.size(), timings.found, timings.checksum);
    for (std::size_t i = 0; i < timings.ms.size(); ++i) {
        std::printf(i ? ", %.4f" : "%.4f", timings.ms[i]);
    }
    std::printf("]}\n");
    return 0;
}
