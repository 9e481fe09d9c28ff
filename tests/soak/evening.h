// A long evening with the demo book: the tour's footage looped through the real tracker, its
// taps repeated every lap, pages turned and buttons pressed by the footage, the book closed and
// its remote scene loaded again from the cache each lap; drawn at 640x360 with its films and
// sounds. Shared by the soak check (a ctest, any build) and the soak bench (release).
#pragma once

#include "app/camera_background.h"
#include "app/camera_feed.h"
#include "app/session_runner.h"
#include "app/session_script.h"
#include "app/tracer.h"
#include "media/session_media.h"
#include "platform/engine/world.h"
#include "platform/remote/remote_content.h"
#include "render/renderer.h"
#include "scene_data/book.h"
#include "ui/canvas_layer.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace folio::soak {

using Clock = std::chrono::steady_clock;

constexpr double kDt = 1.0 / 30; // the footage's frame time
constexpr double kLap = 29;      // the tour's footage; its last taps bring the covers back

// A number from the environment, or `fallback`.
double Setting(const char* name, double fallback);
double MsSince(Clock::time_point start);

struct Evening {
    std::filesystem::path work;
    std::optional<scene_data::Book> book;
    app::SessionScript script;
    std::unique_ptr<World> world;
    std::ostringstream traceOut, out, err;
    std::unique_ptr<app::Tracer> tracer;
    std::optional<app::SessionRunner> runner;
    std::unique_ptr<RemoteContent> remote;
    std::unique_ptr<app::CameraFeed> feed;
    std::unique_ptr<media::SessionMedia> media;
    std::unique_ptr<render::Renderer> renderer;
    std::unique_ptr<ui::ScreenUi> screen;
    app::CameraBackground background;
    // The parts of the last frame: the script and the tracker, the drawing; and the content
    // system's loads as they were traced, with their book times.
    double inputMs = 0, drawMs = 0;
    std::vector<std::pair<double, std::string>> loads;

    // `camera`: the footage through the real tracker, else the tour's own found, lost, press and
    // release lines. `realTime`: the tracker as `folio play` has it (true) or as a fixed-dt run
    // does (see CameraFeed).
    Evening(bool camera, bool realTime);
    ~Evening();
    // One frame, paced to the clock only while the content system works (as `folio run` is);
    // its milliseconds.
    double Frame();

private:
    void Start(bool camera, bool realTime);
};

struct SoakLimits {
    double seconds = 120; // the whole run's wall time
    double warmup = 0;    // wall seconds of warm-up, at least `warmupLaps` laps
    int warmupLaps = 2;
    double maxGrowthMb = 2;
    double maxFrameMs = 50; // 0: frame times are printed, not checked
    bool camera = true;     // see Evening
};

// The evening, lap by lap, printed to `log`; false when a limit was passed. After the warm-up
// the memory in use (the resident size; under AddressSanitizer its heap in use, as its
// quarantine holds freed memory resident) may grow by at most `maxGrowthMb` and the open files
// must stay as they were, compared at the start of each lap (the memory as the median of the
// later half of the laps against that of the earlier).
bool RunSoak(const SoakLimits& limits, std::ostream& log);

} // namespace folio::soak
