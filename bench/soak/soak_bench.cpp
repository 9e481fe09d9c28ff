// A long evening with the demo book: the tour's footage looped through the real tracker, its
// taps repeated every lap, pages turned and buttons pressed by the footage, the book closed and its
// remote scene loaded again from the cache each lap; drawn at 640x360 with its films and sounds.
// After the warm-up, the resident memory may grow by at most 2 MB, the open files must stay as
// they were and no frame may take more than 50 ms. The warm-up is the first two laps, or
// FOLIO_SOAK_WARMUP seconds when longer; FOLIO_SOAK_SECONDS (default 120) is the whole run's wall
// time. The evening's form: FOLIO_SOAK_SECONDS=3600 FOLIO_SOAK_WARMUP=300. Exits 1 when a limit
// is passed.
#include "app/camera_background.h"
#include "app/camera_feed.h"
#include "app/options.h"
#include "app/register_all.h"
#include "app/run_services.h"
#include "app/session_runner.h"
#include "app/session_script.h"
#include "app/tracer.h"
#include "media/session_media.h"
#include "platform/engine/world.h"
#include "platform/engine/world_view.h"
#include "render/renderer.h"
#include "scene_data/book.h"
#include "tracking/frame_source.h"
#include "ui/canvas_layer.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <malloc.h>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace folio {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kDt = 1.0 / 30; // the footage's frame time
constexpr double kLap = 29;      // the tour's footage; its last taps bring the covers back
constexpr double kMaxRssGrowthMb = 2;
constexpr double kMaxFrameMs = 50;

double Setting(const char* name, double fallback) {
    const char* v = std::getenv(name);
    return v ? std::atof(v) : fallback;
}

void Shell(const std::string& command) {
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

double RssMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// The heap's bytes in use: growth here is the program's own; growth of the resident size alone
// is the allocator's or a driver's.
double HeapMb() {
    struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1 << 20);
}

int OpenFiles() {
    int n = 0;
    for (auto& e : fs::directory_iterator("/proc/self/fd"))
        n += e.is_symlink() ? 1 : 0;
    return n;
}

// The footage again from its start whenever it ends, its times running on.
class LoopedFootage : public tracking::FrameSource {
public:
    explicit LoopedFootage(std::string f) : file(std::move(f)) { Reopen(); }
    bool Next(tracking::Frame& frame, double& time) override {
        double local = 0;
        if (!source->Next(frame, local)) {
            offset += kLap;
            Reopen();
            if (!source->Next(frame, local))
                return false;
        }
        time = offset + local;
        return true;
    }
    bool IsLive() const override { return false; }

private:
    void Reopen() {
        std::string error;
        source = tracking::FrameSource::Open(file, error);
        if (!source)
            throw std::runtime_error(error);
    }
    std::string file;
    std::unique_ptr<tracking::FrameSource> source;
    double offset = 0;
};

// The tour's taps and clicks, lap after lap; the footage makes its found, lost, press and release.
std::string LappedTour(const fs::path& tour, int laps) {
    std::ifstream in(tour);
    std::vector<std::pair<double, std::string>> inputs;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string at, command;
        double t = 0;
        if (!(words >> at >> t >> command) || at != "at")
            continue;
        if (command == "tap" || command == "click")
            inputs.emplace_back(t, line.substr(line.find(command)));
    }
    std::ostringstream out;
    for (int lap = 0; lap < laps; ++lap)
        for (auto& [t, input] : inputs)
            out << "at " << lap * kLap + t << ' ' << input << '\n';
    return out.str();
}

struct Evening {
    fs::path work;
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

    Evening() {
        work = fs::temp_directory_path() / ("folio-soak-" + std::to_string(getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
        const std::string folio = FOLIO_BIN, demo = FOLIO_DEMO_BOOK;
        Shell("cp -r '" + demo + "' '" + (work / "book").string() + "'");
        Shell("'" + folio + "' pack '" + (work / "book/content-src").string() + "' --out '" +
              (work / "book/content").string() + "' --version 1 >/dev/null");
        Shell("'" + folio + "' footage '" + demo + "/footage/tour_camera.json' --out '" +
              (work / "tour.avi").string() + "' >/dev/null");
        app::RegisterAllTypes();
        scene_data::Issues issues;
        book = scene_data::ReadBook(work / "book", issues);
        if (!book || issues.HasErrors())
            throw std::runtime_error("the demo book does not read");
        std::vector<std::string> errors;
        if (!app::ParseSessionScript("lapped tour",
                                     LappedTour(work / "book/sessions/tour.session", 1000),
                                     book->reader.get(), script, errors))
            throw std::runtime_error(errors.empty() ? "the lapped tour" : errors.front());
        Start();
    }
    ~Evening() {
        world->inputPhase = nullptr;
        world->endOfFrame = nullptr;
        world->DestroyAllScenes();
        std::string ignored;
        media->Finish(ignored);
        screen.reset();
        renderer.reset();
        world.reset();
        std::error_code ec;
        fs::remove_all(work, ec);
    }

    void Start() {
        world = std::make_unique<World>(kDt);
        tracer = std::make_unique<app::Tracer>(app::TraceKinds{}, traceOut);
        app::RunOptions options;
        options.book = (work / "book").string();
        options.cacheDir = (work / "cache").string();
        std::string error;
        auto report = [this](const std::string& line) { err << line << '\n'; };
        remote = app::CreateRemoteContent(*book, options, *world, {}, report, error);
        if (!remote)
            throw std::runtime_error("no remote content: " + error);
        world->SetRemote(remote.get());
        world->pollers.push_back([this] { remote->Poll(); });
        tracking::TrackerSettings tracking;
        tracking.cacheDir = work / "cache/targets";
        feed = std::make_unique<app::CameraFeed>(
            *world, std::make_unique<LoopedFootage>((work / "tour.avi").string()), "", tracking);
        feed->onPicture = [this](const tracking::Frame& f) { background.Show(f); };
        scene_data::RegisterScenes(*world, *book);
        runner.emplace(*world, script, *tracer, out, err);
        media = std::make_unique<media::SessionMedia>(*world, media::SessionMedia::Options{});
        renderer = render::Renderer::Create(640, 360, error, 0);
        if (!media->Open(error) || !renderer)
            throw std::runtime_error(error);
        runner->SetRenderer(renderer.get());
        background.renderer = renderer.get();
        screen = std::make_unique<ui::ScreenUi>(*world);
        screen->Attach(*renderer);
        world->inputPhase = [this] {
            runner->InputPhase();
            feed->InputPhase();
        };
        world->endOfFrame = [this] {
            media->AfterFrame();
            renderer->Render(WorldView(*world));
            benchmark::DoNotOptimize(renderer->Pixels().data());
            runner->EndOfFrame();
        };
        if (!world->SceneLoader().LoadNow(book->startScene, error))
            throw std::runtime_error(error);
        media->AfterFrame();
    }

    // One frame, paced to the clock only while the content system works (as `folio run` is).
    double Frame() {
        auto start = Clock::now();
        world->Step();
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (remote->Busy())
            std::this_thread::sleep_until(start + std::chrono::duration<double>(kDt));
        if (runner->Aborted())
            throw std::runtime_error("the lapped tour stopped: " + err.str());
        return ms;
    }
};

bool passed = true;

void BM_Evening(benchmark::State& state) {
    const double seconds = Setting("FOLIO_SOAK_SECONDS", 120);
    const double warmup = Setting("FOLIO_SOAK_WARMUP", 0);
    for (auto _ : state) {
        Evening evening;
        auto start = Clock::now();
        auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
        // Every page, film and sound has been met once by the end of the first lap; the second
        // lets the caches and the allocator settle.
        while (elapsed() < warmup || evening.world->Time() < 2 * kLap)
            evening.Frame();
        double rssBefore = RssMb();
        int filesBefore = OpenFiles();
        std::cout << "after the warm-up (" << elapsed() << " s): " << rssBefore << " MB resident, "
                  << HeapMb() << " MB of heap, " << filesBefore << " open files" << std::endl;
        double worstMs = 0;
        long frames = 0, slow = 0;
        int lap = 2;
        // Compared at the same place of the tour, the start of a lap: what a page holds open
        // while it shows is not growth.
        double rssLast = rssBefore;
        int filesLast = filesBefore;
        while (elapsed() < seconds) {
            double ms = evening.Frame();
            worstMs = std::max(worstMs, ms);
            slow += ms > kMaxFrameMs ? 1 : 0;
            ++frames;
            if (evening.world->Time() >= (lap + 1) * kLap) {
                ++lap;
                rssLast = RssMb();
                filesLast = OpenFiles();
                std::cout << "lap " << lap << " (" << elapsed() << " s): " << rssLast
                          << " MB resident, " << HeapMb() << " MB of heap, " << filesLast
                          << " open files" << std::endl;
            }
        }
        double growth = rssLast - rssBefore;
        int files = filesLast - filesBefore;
        state.counters["rss_growth_mb"] = growth;
        state.counters["rss_mb"] = RssMb();
        state.counters["fd_growth"] = files;
        state.counters["worst_frame_ms"] = worstMs;
        state.counters["frames_over_50ms"] = double(slow);
        state.counters["frames"] = double(frames);
        state.counters["laps"] = evening.world->Time() / kLap;
        if (growth > kMaxRssGrowthMb || files != 0 || slow > 0) {
            passed = false;
            std::cout << "over a limit: resident memory +" << growth << " MB (at most "
                      << kMaxRssGrowthMb << "), open files " << (files >= 0 ? "+" : "") << files
                      << " (none), " << slow << " frames over " << kMaxFrameMs << " ms (none)\n";
        }
    }
}
BENCHMARK(BM_Evening)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
} // namespace folio

int main(int argc, char** argv) {
    std::ifstream load("/proc/loadavg");
    std::string line;
    std::getline(load, line);
    std::cout << "load average: " << line << "\n";
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::getline(std::ifstream("/proc/loadavg"), line);
    std::cout << "load average: " << line << "\n";
    return folio::passed ? 0 : 1;
}
