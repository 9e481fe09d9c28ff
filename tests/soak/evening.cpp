#include "evening.h"

#include "app/options.h"
#include "app/register_all.h"
#include "app/run_services.h"
#include "platform/engine/world_view.h"
#include "tracking/frame_source.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define FOLIO_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FOLIO_SOAK_ASAN 1
#endif
#endif
#ifdef FOLIO_SOAK_ASAN
// The sanitizer runtime's count of live heap bytes (its header does not come with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace folio::soak {
namespace {

namespace fs = std::filesystem;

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
#ifdef FOLIO_SOAK_ASAN
    return double(__sanitizer_get_current_allocated_bytes()) / (1 << 20);
#else
    struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1 << 20);
#endif
}

// What the growth limit applies to.
double InUseMb() {
#ifdef FOLIO_SOAK_ASAN
    return HeapMb();
#else
    return RssMb();
#endif
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int OpenFiles() {
    int n = 0;
    for (auto& e : fs::directory_iterator("/proc/self/fd"))
        n += e.is_symlink() ? 1 : 0;
    return n;
}

// The footage again from its start at every lap, its times running on.
class LoopedFootage : public tracking::FrameSource {
public:
    explicit LoopedFootage(std::string f) : file(std::move(f)) { Reopen(); }
    bool Next(tracking::Frame& frame, double& time) override {
        double local = 0;
        // The footage runs on a second past the lap: its tail would come again with the next
        // lap's times, frames the tracker would take all at once in one frame.
        if (!source->Next(frame, local) || local >= kLap - 1e-9) {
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

// The tour's taps and clicks, lap after lap; the footage makes its found, lost, press and release,
// or without footage the tour's own lines do.
std::string LappedTour(const fs::path& tour, int laps, bool camera) {
    std::ifstream in(tour);
    std::vector<std::pair<double, std::string>> inputs;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string at, command;
        double t = 0;
        if (!(words >> at >> t >> command) || at != "at")
            continue;
        const bool tracked =
            command == "found" || command == "lost" || command == "press" || command == "release";
        if (command == "tap" || command == "click" || (tracked && !camera))
            inputs.emplace_back(t, line.substr(line.find(command)));
    }
    std::ostringstream out;
    for (int lap = 0; lap < laps; ++lap)
        for (auto& [t, input] : inputs)
            out << "at " << lap * kLap + t << ' ' << input << '\n';
    return out.str();
}

} // namespace

double Setting(const char* name, double fallback) {
    const char* v = std::getenv(name);
    return v ? std::atof(v) : fallback;
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Evening::Evening(bool camera, bool realTime) {
    work = fs::temp_directory_path() / ("folio-soak-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string folio = FOLIO_BIN, demo = FOLIO_DEMO_BOOK;
    Shell("cp -r '" + demo + "' '" + (work / "book").string() + "'");
    Shell("'" + folio + "' pack '" + (work / "book/content-src").string() + "' --out '" +
          (work / "book/content").string() + "' --version 1 >/dev/null");
    if (camera)
        Shell("'" + folio + "' footage '" + demo + "/footage/tour_camera.json' --out '" +
              (work / "tour.avi").string() + "' >/dev/null");
    app::RegisterAllTypes();
    scene_data::Issues issues;
    book = scene_data::ReadBook(work / "book", issues);
    if (!book || issues.HasErrors())
        throw std::runtime_error("the demo book does not read");
    std::vector<std::string> errors;
    if (!app::ParseSessionScript("lapped tour",
                                 LappedTour(work / "book/sessions/tour.session", 1000, camera),
                                 book->reader.get(), script, errors))
        throw std::runtime_error(errors.empty() ? "the lapped tour" : errors.front());
    Start(camera, realTime);
}

Evening::~Evening() {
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

void Evening::Start(bool camera, bool realTime) {
    world = std::make_unique<World>(kDt);
    tracer = std::make_unique<app::Tracer>(app::TraceKinds{}, traceOut);
    app::RunOptions options;
    options.book = (work / "book").string();
    options.cacheDir = (work / "cache").string();
    std::string error;
    auto report = [this](const std::string& line) { err << line << '\n'; };
    // The first loads only: an evening's trace would be growth of its own.
    auto trace = [this](const std::string& line) {
        if (loads.size() < 64)
            loads.emplace_back(world->Time(), line);
    };
    remote = app::CreateRemoteContent(*book, options, *world, trace, report, error);
    if (!remote)
        throw std::runtime_error("no remote content: " + error);
    world->SetRemote(remote.get());
    world->pollers.push_back([this] { remote->Poll(); });
    if (camera) {
        tracking::TrackerSettings tracking;
        tracking.cacheDir = work / "cache/targets";
        feed = std::make_unique<app::CameraFeed>(
            *world, std::make_unique<LoopedFootage>((work / "tour.avi").string()), "", tracking,
            realTime);
        feed->onPicture = [this](const tracking::Frame& f) { background.Show(f); };
    }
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
        auto start = Clock::now();
        runner->InputPhase();
        if (feed)
            feed->InputPhase();
        inputMs = MsSince(start);
    };
    world->endOfFrame = [this] {
        media->AfterFrame();
        auto start = Clock::now();
        renderer->Render(WorldView(*world));
        static_cast<void>(renderer->Pixels()); // read back, as a film or a screenshot does
        drawMs = MsSince(start);
        runner->EndOfFrame();
    };
    if (!world->SceneLoader().LoadNow(book->startScene, error))
        throw std::runtime_error(error);
    media->AfterFrame();
}

// One frame, paced to the clock only while the content system works (as `folio run` is).
double Evening::Frame() {
    auto start = Clock::now();
    inputMs = drawMs = 0;
    world->Step();
    double ms = MsSince(start);
    if (remote->Busy())
        std::this_thread::sleep_until(start + std::chrono::duration<double>(kDt));
    if (runner->Aborted())
        throw std::runtime_error("the lapped tour stopped: " + err.str());
    return ms;
}

bool RunSoak(const SoakLimits& limits, std::ostream& log) {
    Evening evening(limits.camera, true);
    auto start = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    // Every page, film and sound has been met once by the end of the first lap; the second
    // lets the caches and the allocator settle.
    while (elapsed() < limits.warmup || evening.world->Time() < limits.warmupLaps * kLap)
        evening.Frame();
    // The memory in use at the start of each lap, the first right after the warm-up.
    std::vector<double> inUse{InUseMb()};
    const int filesBefore = OpenFiles();
    log << "after the warm-up (" << elapsed() << " s): " << RssMb() << " MB resident, " << HeapMb()
        << " MB of heap, " << filesBefore << " open files" << std::endl;
    double worstMs = 0, worstAt = 0, worstInput = 0, worstDraw = 0;
    long frames = 0, slow = 0;
    int lap = limits.warmupLaps;
    // Compared at the same place of the tour, the start of a lap: what a page holds open while
    // it shows is not growth.
    int filesLast = filesBefore;
    while (elapsed() < limits.seconds || lap == limits.warmupLaps) {
        const double ms = evening.Frame();
        if (ms > worstMs) {
            worstMs = ms;
            worstAt = evening.world->Time();
            worstInput = evening.inputMs;
            worstDraw = evening.drawMs;
        }
        slow += limits.maxFrameMs > 0 && ms > limits.maxFrameMs ? 1 : 0;
        ++frames;
        if (evening.world->Time() >= (lap + 1) * kLap) {
            ++lap;
            inUse.push_back(InUseMb());
            filesLast = OpenFiles();
            log << "lap " << lap << " (" << elapsed() << " s): " << RssMb() << " MB resident, "
                << HeapMb() << " MB of heap, " << filesLast << " open files" << std::endl;
        }
    }
    // The later half of the laps against the earlier, each by its median: a lap that starts while
    // a film or a sound is still being let go is not growth, a leak moves the whole later half.
    // Scaled from the halves' distance to the whole run's.
    const size_t half = inUse.size() / 2;
    const double growth = (Median({inUse.begin() + long(half), inUse.end()}) -
                           Median({inUse.begin(), inUse.begin() + long(half)})) *
                          double(inUse.size() - 1) / double(half);
    const int files = filesLast - filesBefore;
    log << frames << " frames, the longest " << worstMs << " ms (input " << worstInput
        << ", drawing " << worstDraw << "; at " << worstAt << " s of book time, lap "
        << int(worstAt / kLap) + 1 << "); " << evening.world->Time() / kLap << " laps\n";
    if (growth <= limits.maxGrowthMb && files == 0 && slow == 0)
        return true;
    log << "over a limit: memory in use +" << growth << " MB (at most " << limits.maxGrowthMb
        << "), open files " << (files >= 0 ? "+" : "") << files << " (none), " << slow
        << " frames over " << limits.maxFrameMs << " ms (none)\n";
    return false;
}

} // namespace folio::soak
