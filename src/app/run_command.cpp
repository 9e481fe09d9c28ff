// `folio run`: read and check the whole book (and script) first, then play it frame by frame.
#include "app/camera_background.h"
#include "app/commands.h"
#include "app/content_check.h"
#include "app/options.h"
#include "app/register_all.h"
#include "app/run_services.h"
#include "app/screen_pan.h"
#include "app/session_runner.h"
#include "app/session_script.h"
#include "media/session_media.h"
#include "platform/engine/world.h"
#include "platform/engine/world_view.h"
#include "render/renderer.h"
#include "render/video_recorder.h"
#include "scene_data/book.h"
#ifdef FOLIO_HAS_UI
#include "ui/canvas_layer.h"
#include "ui/pointer_input.h"
#endif

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace folio::app {

namespace {

constexpr double kDefaultLimit = 600; // seconds of book time without a script or --until
// Keeps rounding from costing the last frame: in doubles 3 * 0.1 is 0.30000000000000004, so with
// `--dt 0.1 --until 0.3` the third frame would be dropped without it.
constexpr double kTimeSlack = 1e-9;
// The screen a pointer lands on when nothing is drawn: the canvases' reference resolution.
constexpr int kScreenWidth = 1080, kScreenHeight = 1920;

// Parses against the book's reader, so the book must have been read first. Prints each fault
// itself; the caller only needs the false.
bool LoadScript(const RunOptions& o, scene_data::Book& book, SessionScript& script,
                std::ostream& err) {
    std::string text;
    // The bound is 16 MiB and does not follow `--max-file-mib`.
    auto r = scene_data::ReadFileBounded(o.script, 16u << 20, text);
    if (r != scene_data::FileRead::Ok) {
        err << o.script << ": " << scene_data::Describe(r, o.script) << '\n';
        return false;
    }
    std::vector<std::string> errors;
    if (ParseSessionScript(o.script, text, book.reader.get(), script, errors))
        return true;
    for (auto& e : errors)
        err << e << '\n';
    return false;
}

// Call it once the world is gone: a listener still in use is counted just like one left behind.
void WarnLeftListeners(std::ostream& err) {
    for (const ClassEventBase* e : ClassEventBase::All())
        if (e->ListenerCount() != 0)
            err << "folio: warning: class event " << e->Name() << " keeps " << e->ListenerCount()
                << " listener(s) after the world was torn down\n";
}

// One run from reading the book to teardown, to be executed once. Execute does what needs no
// world, Play builds the parts and steps them. Many callbacks capture `this`, so the object must
// not move, and the options and both streams must outlive it.
class Run {
public:
    Run(const RunOptions& o, std::ostream& out, std::ostream& err)
        : options(o), out(out), err(err), tracer(o.trace, out) {}

    int Execute() {
        scene_data::ReadOptions read;
        read.maxFileBytes = options.maxFileBytes;
        // Components are built while the book is read, so this has to be set before ReadBook for
        // their events to be traced.
        if (options.trace.events)
            read.onComponentBuilt = [this](Component& c) { tracer.WireEvents(c); };
        scene_data::Issues issues;
        auto read_book = scene_data::ReadBook(options.book, issues, read);
        // Warnings are printed as well, but only an error or a missing book ends the run.
        for (auto& i : issues.All())
            err << i.Text() << '\n';
        if (!read_book || issues.HasErrors())
            return 2;
        book = std::move(*read_book);
        if (std::string warning = MissingCatalogueWarning(*book); !warning.empty())
            err << "folio: warning: " << warning << '\n';
        // The script is checked before a world exists, so a mistake in it costs no played frames.
        if (!options.script.empty() && !LoadScript(options, *book, script, err))
            return 2;
        int status = Play();
        WarnLeftListeners(err);
        return status;
    }

private:
    // The order of the steps matters, as later ones use what earlier ones made. Setup faults
    // return 2 at once; after the loop the status is the script's exit code, or 0 without a
    // script, and any recorded error raises it to 2.
    int Play() {
        world = std::make_unique<World>(options.dt);
        Configure();
        std::string error;
        std::function<void(const std::string&)> remoteTrace;
        if (options.trace.remote)
            remoteTrace = [this](const std::string& line) { tracer.Note("remote", line); };
        auto report = [this](const std::string& line) { err << line << '\n'; };
        remote = CreateRemoteContent(*book, options, *world, remoteTrace, report, error);
        // The camera is tried only if remote content gave no error, so one check serves both. Its
        // callback may be made before there is a renderer, because `background` is a member and
        // gets its renderer later.
        if (error.empty())
            camera = CreateCameraFeed(*book, options, *world, error,
                                      [this](const tracking::Frame& f) { background.Show(f); });
        if (!error.empty()) {
            err << "folio: " << error << '\n';
            return 2;
        }
        // No remote content and no error is a valid outcome, so every use of `remote` tests it
        // first.
        if (remote) {
            world->SetRemote(remote.get());
            world->pollers.push_back([this] { remote->Poll(); });
        }
        scene_data::RegisterScenes(*world, *book);
        // The runner must exist before StartRendering and StartScreen, which hand it the renderer
        // and the pointer callback.
        if (!options.script.empty())
            runner.emplace(*world, script, tracer, out, err);
        // Media comes before rendering because StartRendering sets the pan and the sound sink on
        // it.
        if (!OpenMedia(error)) {
            err << "folio: " << error << '\n';
            return 2;
        }
        if (options.renderWidth > 0 && !StartRendering())
            return 2;
#ifdef FOLIO_HAS_UI
        StartScreen();
#endif
        // Hooks go in before the start scene loads, so that the tracer is already attached during
        // the load.
        InstallHooks();
        if (!world->SceneLoader().LoadNow(book->startScene, error)) {
            err << "folio: " << error << '\n';
            return 2;
        }
        // Loading is not a step, so these two calls do for the start scene what the end-of-frame
        // hook does for later frames.
        tracer.Sweep();
        media->AfterFrame();
        Loop();
        // Finishing the video can itself set `recordError`, so it must come before the flags are
        // read.
        FinishRecording();
        int status = runner ? runner->ExitCode() : 0;
        if (sceneError || renderError || recordError)
            status = 2;
        if (!media->Finish(error)) {
            err << "folio: " << error << '\n';
            status = 2;
        }
        // A failed check, status 1, still counts as a clean end and saves the preferences; only
        // status 2 does not.
        Shutdown(status != 2);
        return status;
    }

    void Configure() {
        world->Log().sink = [this](const std::string& line) { tracer.Log(line); };
        if (!book->version.empty())
            world->App().SetVersion(book->version);
        world->App().Seed(options.seed);
        if (options.online)
            world->App().SetReachability(*options.online);
        // A preferences file that cannot be opened gives a warning and the run goes on.
        if (!options.prefs.empty()) {
            std::string error;
            if (!world->Prefs().Open(options.prefs, error))
                err << "folio: warning: " << options.prefs << ": " << error << '\n';
        }
        // The message is printed here, while the flag makes Loop stop after the current frame and
        // Play return 2.
        world->SceneLoader().onError = [this](const std::string& message) {
            err << "folio: scene load: " << message << '\n';
            sceneError = true;
        };
    }

#ifdef FOLIO_HAS_UI
    // Drawn, the canvases are the renderer's last pass and the pointer hits what it drew;
    // undrawn, the pointer lays the canvases out on a portrait phone's screen.
    void StartScreen() {
        // Undrawn, a pointer is made only for a script, since nothing else here would use it.
        if (renderer) {
            screen = std::make_unique<ui::ScreenUi>(*world);
            screen->Attach(*renderer);
        } else if (runner) {
            pointer = std::make_unique<ui::PointerInput>(*world, kScreenWidth, kScreenHeight);
        }
        if (!runner)
            return;
        runner->pointerInput = [this](bool down, double x, double y) {
            // One of the two is set whenever a runner exists: `screen` with a renderer, `pointer`
            // without.
            ui::PointerInput& p = screen ? screen->Pointer() : *pointer;
            if (down)
                p.Down(float(x), float(y));
            else
                p.Up(float(x), float(y));
        };
    }
#endif

    bool OpenMedia(std::string& error) {
        media::SessionMedia::Options o;
        o.audioOut = options.audioOut;
        media = std::make_unique<media::SessionMedia>(*world, o);
        // Set before Open so that its messages are printed too. Such a line does not change the
        // exit status; only a failing Finish does.
        media->onError = [this](const std::string& line) { err << "folio: " << line << '\n'; };
        return media->Open(error);
    }

    bool StartRendering() {
        std::string error;
        renderer = render::Renderer::Create(options.renderWidth, options.renderHeight, error,
                                            options.msaa);
        if (!renderer) {
            err << "folio: --render: " << error << '\n';
            return false;
        }
        // A drawing error does not stop the loop. The frames go on and the status becomes 2 at the
        // end.
        renderer->onError = [this](const std::string& message) {
            err << "folio: " << message << '\n';
            renderError = true;
        };
        renderer->SetTriangleBudget(options.triangleBudget);
        if (runner)
            runner->SetRenderer(renderer.get());
        background.renderer = renderer.get();
        media->Audio().screenPan = [this](const GameObject& o) {
            return ScreenPan(WorldView(*world), renderer->Camera(), o);
        };
        if (options.record.empty())
            return true;
        // A frame time of 1/60 gives 60 frames per second, so one picture per step plays back at
        // book speed.
        recorder = render::VideoRecorder::Open(options.record, renderer->Width(),
                                               renderer->Height(), 1.0 / options.dt, error);
        if (!recorder) {
            err << "folio: --record " << options.record << ": " << error << '\n';
            return false;
        }
        if (!recorder->AddAudioStream(media::AudioEngine::kDefaultRate, 2, error)) {
            err << "folio: --record " << options.record << ": " << error << '\n';
            return false;
        }
        media->audioSink = [this](const float* stereo, size_t frames) {
            std::string error;
            // The recorder is tested because media finishes after FinishRecording has reset it.
            // After a first failure nothing more is written, so the message appears once.
            if (recorder && !recordError && !recorder->AddAudio(stereo, frames, error)) {
                err << "folio: --record " << options.record << ": " << error << '\n';
                recordError = true;
            }
        };
        return true;
    }

    // Needs a renderer. The picture is drawn even when recording has failed, as the script's
    // checks may still read it.
    void DrawFrame() {
        renderer->Render(WorldView(*world));
        std::string error;
        if (recorder && !recordError && !recorder->AddFrame(renderer->Pixels().data(), error)) {
            err << "folio: --record " << options.record << ": " << error << '\n';
            recordError = true;
        }
    }

    void FinishRecording() {
        std::string error;
        if (recorder && !recordError && !recorder->Finish(error)) {
            err << "folio: --record " << options.record << ": " << error << '\n';
            recordError = true;
        }
        recorder.reset();
    }

    void InstallHooks() {
        tracer.Attach(*world);
        // The script's input comes before the camera's in each frame.
        world->inputPhase = [this] {
            if (runner)
                runner->InputPhase();
            if (camera)
                camera();
        };
        world->endOfFrame = [this] {
            tracer.Sweep();
            // Pictures and sound of this frame, before anything looks at it.
            media->AfterFrame();
            if (renderer)
                DrawFrame();
            // The runner comes last so that checks such as `expect pixel` see the picture just
            // drawn.
            if (runner)
                runner->EndOfFrame();
        };
    }

    // `--until` wins over the script: with a last line at 12.5 the run may go to 13.5, but
    // `--until 5` ends it at 5.
    double Limit() const {
        if (options.until)
            return *options.until;
        if (runner)
            return script.LastTime() + 1;
        return kDefaultLimit;
    }

    void Loop() {
        double limit = Limit();
        while (double(world->Frame() + 1) * world->FixedDeltaTime() <= limit + kTimeSlack) {
            // Taken before the step so that the work counts towards the frame: with 20 ms frames,
            // a step of 5 ms leaves about 15 ms to sleep.
            auto started = std::chrono::steady_clock::now();
            world->Step();
            // Book time would run ahead of a download: while one is in flight, frames take real
            // time.
            if (remote && remote->Busy())
                std::this_thread::sleep_until(
                    started + std::chrono::duration<double>(world->FixedDeltaTime()));
            // Tested after the step, so the frame that asks to quit or fails a scene load is still
            // completed.
            if (world->App().QuitRequested() || sceneError || (runner && runner->Finished()))
                break;
        }
    }

    // Teardown runs with the hooks still in place, so its steps are logged and traced too.
    void Shutdown(bool savePrefs) {
        // Only the two frame hooks are cleared here. The tracer and the log sink stay until the
        // scenes are gone.
        world->inputPhase = nullptr;
        world->endOfFrame = nullptr;
        world->DestroyAllScenes();
        // This sweep catches the objects just destroyed, and the tracer must let go before the
        // world is deleted.
        tracer.Sweep();
        tracer.Detach();
        if (savePrefs && !options.prefs.empty()) {
            std::string error;
            // The scenes are already destroyed, so values they store while going away are saved
            // too. A failure is printed but comes too late for the exit status.
            if (!world->Prefs().Save(&error))
                err << "folio: " << options.prefs << ": " << error << '\n';
        }
#ifdef FOLIO_HAS_UI
        // Users go before what they use: the screen was attached to the renderer, and screen,
        // pointer and media were all built on the world.
        screen.reset();
        pointer.reset();
#endif
        media.reset();
        world.reset();
        renderer.reset();
    }

    const RunOptions& options;
    std::ostream& out;
    std::ostream& err;
    Tracer tracer;
    std::optional<scene_data::Book> book;
    SessionScript script;
    // Declared before `world` so that it is destroyed after it, also when Play returns early,
    // since the world holds a bare pointer to it.
    std::unique_ptr<RemoteContent> remote;
    std::function<void()> camera;
    std::unique_ptr<World> world;
    std::optional<SessionRunner> runner;
    std::unique_ptr<media::SessionMedia> media;
    std::unique_ptr<render::Renderer> renderer;
    std::unique_ptr<render::VideoRecorder> recorder;
    CameraBackground background;
#ifdef FOLIO_HAS_UI
    std::unique_ptr<ui::PointerInput> pointer;
    std::unique_ptr<ui::ScreenUi> screen;
#endif
    // Each of these flags makes the exit status 2, but only this one also ends the loop.
    bool sceneError = false;
    bool renderError = false;
    bool recordError = false;
};

} // namespace

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Recognised only as the sole argument; beside others it reaches the parser and is an unknown
    // option.
    if (args.size() == 1 && args[0] == "--commands") {
        for (const std::string& word : SessionCommandWords())
            out << word << '\n';
        return 0;
    }
    RunOptions options;
    std::string error;
    // Parsing comes before the look at `help`, so `--help` with a bad option prints the error and
    // returns 2.
    if (!ParseRunOptions(args, options, error)) {
        err << "folio run: " << error << "\n\n" << kRunHelp;
        return 2;
    }
    if (options.help) {
        out << kRunHelp;
        return 0;
    }
    RegisterAllTypes();
    return Run(options, out, err).Execute();
}

} // namespace folio::app
