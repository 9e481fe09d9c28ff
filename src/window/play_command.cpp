/*
 * Runs a book in real time, from the command line to an exit code. PlayCommand parses the options,
 * then a Play object reads the book, opens the window, builds the world and loops until something
 * ends the run. Each pass drains window events into a queue, steps the world, whose input phase
 * applies that queue, then renders, paints text boxes into the pixels and presents them if they
 * changed. With --watch, a file change leads to a delayed reload that carries the found targets
 * over. Setup order in Run and teardown order in Shutdown matter, because these objects hold
 * pointers and references to one another.
 */
#include "window/play_command.h"

#include "app/camera_background.h"
#include "app/options.h"
#include "app/register_all.h"
#include "app/run_services.h"
#include "app/tracer.h"
#include "platform/ar/image_target.h"
#include "platform/engine/world.h"
#include "render/image_io.h"
#include "render/renderer.h"
#include "scene_data/book.h"
#include "ui/canvas_layer.h"
#include "ui/font_set.h"
#include "ui/pointer_input.h"
#include "ui/text_raster.h"
#include "window/book_watch.h"
#include "window/key_inputs.h"
#include "window/window.h"

// Sound and video playback come with the media system when it is built.
#if __has_include("media/live_media.h")
#include "media/live_media.h"
// Switches on the media member, its creation in StartMedia, the AfterFrame call in Loop and the
// release in Shutdown. Without it StartMedia does nothing and the book plays silently.
#define FOLIO_PLAY_MEDIA 1
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <thread>

namespace folio::window {

namespace {

const char* const kHelp = R"(usage: folio play BOOK [options]

Plays a book in a window in real time: measured frame times, the mouse (or touch) as the
pointer, the camera or footage as background through the tracker, sound on the audio device.

options:
  --camera SRC       camera (/dev/videoN) or footage to track; without one, each found
                     target's own image is drawn at its pose
  --size WxH         window size in pixels (default 1280x720); the window can be resized
  --screenshot FILE  where F12 writes the picture shown (PNG)
  --fps N            frames a second at most (default: the display's refresh rate)
  --until T          quit after T seconds
  --watch            reload the open scenes when a file of the book changes, keeping the
                     window, the found targets and the camera; a book that no longer checks
                     shows its errors and the last good scene keeps running
  --prefs FILE       Preferences file, read at start and saved at the end
  --online MODE      internet reachability at start: none, carrier or lan (default lan)
  --trace KINDS      comma list of log, events, class, objects, input, remote
  --seed N, --cache DIR, --throttle N   as for `folio run`
  -h, --help         this help

keys:
)";

constexpr int kReportLines = 6;        // remote failures shown in the window
constexpr double kIdlePeriod = 0.1;    // seconds between frames while nothing changes
constexpr double kMaxFrameTime = 0.25; // a stall (a dragged window) is not a jump in book time
// An editor saves in several steps; the book is read once they are over.
constexpr std::chrono::milliseconds kSettleTime{200};

// What play itself understands, next to the options it shares with `folio run`. Play keeps a
// reference to this struct, so it must outlive the Play object.
struct PlayOptions {
    app::RunOptions run;
    int width = 1280, height = 720;
    std::string screenshot;
    bool watch = false;
    int fps = 0; // 0: the display's rate
};

// Accepts two whole numbers around the first 'x', each from 16 to 8192. The outputs may already be
// overwritten when it returns false, so a caller must not use them then.
bool ParseSize(const std::string& v, int& w, int& h) {
    auto x = v.find('x');
    if (x == std::string::npos)
        return false;
    try {
        size_t a = 0, b = 0;
        w = std::stoi(v.substr(0, x), &a);
        h = std::stoi(v.substr(x + 1), &b);
        // stoi stops quietly at the first odd character, so the counts of characters read are
        // compared with the lengths of both halves. For "1280x720", x is 4, a is 4 and b is 3,
        // which equals 8 - 4 - 1; "1280x720p" gives b 3 against 4 and is refused.
        return a == x && b == v.size() - x - 1 && w >= 16 && h >= 16 && w <= 8192 && h <= 8192;
    } catch (const std::exception&) {
        // stoi throws when a half has no digits or does not fit an int; both count as a bad size.
        return false;
    }
}

// Takes out play's own options; the rest are `folio run`'s.
bool ParseOptions(const std::vector<std::string>& args, PlayOptions& o, std::string& error) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--size" || a == "--screenshot" || a == "--fps") {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            // The next argument is taken as the value whatever it looks like, and the loop index
            // moves past it.
            const std::string& v = args[++i];
            if (a == "--screenshot")
                o.screenshot = v;
            else if (a == "--fps") {
                char* end = nullptr;
                long fps = std::strtol(v.c_str(), &end, 10);
                // An empty value needs its own test, since strtol then leaves `end` on the
                // terminator as it does after a full number. A number too large for long comes
                // back as the largest long and fails the range test.
                if (v.empty() || *end != '\0' || fps < 1 || fps > 1000) {
                    error = "bad value for --fps: " + v + " (expected 1 to 1000)";
                    return false;
                }
                o.fps = static_cast<int>(fps);
            } else if (!ParseSize(v, o.width, o.height)) {
                error = "bad value for --size: " + v + " (expected WxH, e.g. 1280x720)";
                return false;
            }
        } else if (a == "--watch") {
            o.watch = true;
        } else if (a == "--script" || a == "--dt") {
            // Named here so that the user gets a reason, instead of the option being handed on to
            // the shared parser.
            error = a + " is for `folio run`; play runs in real time";
            return false;
        } else {
            rest.push_back(a);
        }
    }
    // The remaining arguments keep their order, so an option passed on still stands directly
    // before its value.
    return app::ParseRunOptions(rest, o.run, error);
}

// A variable that is set but empty counts as no display.
bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

// A dark box with white text, blended into the frame's lower-left corner (upper-left for
// `top`); `red` tints the box.
void DrawOverlay(const ui::TextImage& text, std::vector<uint8_t>& frame, int width, int height,
                 bool top = false, bool red = false) {
    // The lower box leaves 16 pixels under the text and reaches 8 beyond it. With a 720-pixel-high
    // frame and text 100 high, y0 is 604 and the box covers rows 596 to 711.
    int x0 = 8, y0 = top ? 16 : height - text.height - 16;
    for (int y = std::max(0, y0 - 8); y < std::min(height, y0 + text.height + 8); ++y)
        for (int x = 0; x < std::min(width, text.width + 24); ++x) {
            // The frame is tightly packed, four bytes a pixel, with row 0 at the top. Alpha is
            // left as it was; the box and the text change just the three colour bytes. A channel
            // of 200 darkens to 60, and red in a tinted box becomes 170; the largest result, 186,
            // still fits a byte.
            uint8_t* p = &frame[(static_cast<size_t>(y) * width + x) * 4];
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(p[c] * 0.3f + (red && c == 0 ? 110 : 0));
        }
    for (int y = 0; y < text.height; ++y)
        for (int x = 0; x < text.width; ++x) {
            int fx = x0 + x + text.left, fy = y0 + y;
            // Text may be larger than the picture after the window shrinks, so each pixel is
            // clipped here instead of trusting the raster's size.
            if (fx < 0 || fy < 0 || fx >= width || fy >= height)
                continue;
            // Only the text's alpha is read, as coverage that moves the pixel towards white: a
            // channel of 60 under alpha 128 becomes 60 + 195 * 128 / 255 = 157.
            int a = text.rgba[(static_cast<size_t>(y) * text.width + x) * 4 + 3];
            uint8_t* p = &frame[(static_cast<size_t>(fy) * width + fx) * 4];
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(p[c] + (255 - p[c]) * a / 255);
        }
}

// Holds one run of the player. Execute does the checks that can fail before a window exists, Run
// builds the rest, and Loop drives it. Callbacks given to the world, renderer and media capture
// `this`, so the object must stay in place while they are installed.
class Play {
public:
    Play(const PlayOptions& o, std::ostream& out, std::ostream& err)
        : options(o), out(out), err(err), tracer(o.run.trace, out) {}

    // Gives the exit status: 2 for a faulty book, a watch or window that cannot start, or a
    // failure in Run. The book is read before the window opens, so its faults are printed without
    // a window appearing. Warnings are not printed.
    int Execute() {
        scene_data::Issues issues;
        auto readBook = scene_data::ReadBook(options.run.book, issues, BookReadOptions());
        for (auto& i : issues.All())
            if (!i.warning)
                err << i.Text() << '\n';
        if (!readBook || issues.HasErrors())
            return 2;
        book = std::move(*readBook);
        std::string error;
        if (options.watch && !watch.Start(options.run.book, error)) {
            err << "folio play: --watch: " << error << '\n';
            return 2;
        }
        if (!window.Open("folio — " + book->name, options.width, options.height, error)) {
            err << "folio play: cannot open a window: " << error << '\n';
            return 2;
        }
        int status = Run();
        return status;
    }

private:
    // Used by the first read and by each reload, so components built again after an edit get their
    // events traced like the first ones.
    scene_data::ReadOptions BookReadOptions() {
        scene_data::ReadOptions read;
        if (options.run.trace.events)
            read.onComponentBuilt = [this](Component& c) { tracer.WireEvents(c); };
        return read;
    }

    // Builds everything that needs the open window, then loops and tears down. The world comes
    // first because the screen and keys refer to it; the renderer comes before the first scene
    // load because error display reads its size.
    int Run() {
        world = std::make_unique<World>(1.0 / 60.0);
        screen = std::make_unique<ui::ScreenUi>(*world);
        keys = std::make_unique<KeyInputs>(*world);
        Configure();
        std::string error;
        std::function<void(const std::string&)> remoteTrace;
        if (options.run.trace.remote)
            remoteTrace = [this](const std::string& line) { tracer.Note("remote", line); };
        // What a failed look-up or load says is shown in the window too, where the reader is.
        auto report = [this](const std::string& line) {
            std::cerr << line << '\n';
            // Failures accumulate with one newline each, and the oldest line is cut off while
            // there are more than kReportLines. A seventh single-line report therefore pushes out
            // the first.
            remoteReport += line + '\n';
            // The latest few lines: a book that keeps retrying does not fill the window.
            while (std::count(remoteReport.begin(), remoteReport.end(), '\n') > kReportLines)
                remoteReport.erase(0, remoteReport.find('\n') + 1);
            // A failure can be reported before the renderer exists. It is then kept in
            // remoteReport and appears together with the next one.
            if (renderer)
                ShowErrors(remoteReport);
        };
        // The steps from here share `error`: once one fills it, the later ones are skipped and the
        // single check below ends the run.
        remote = app::CreateRemoteContent(*book, options.run, *world, remoteTrace, report, error);
        if (error.empty())
            camera = app::CreateCameraFeed(
                *book, options.run, *world, error,
                [this](const tracking::Frame& f) { background.Show(f); },
                [this] { background.fit = true; }, true);
        if (error.empty() && !MakeRenderer(window.Width(), window.Height(), error))
            error = "cannot draw: " + error;
        if (!error.empty()) {
            err << "folio play: " << error << '\n';
            return 2;
        }
        if (remote) {
            // The world gets a plain pointer and the poller reads the `remote` member, so the
            // remote content has to outlive the world.
            world->SetRemote(remote.get());
            world->pollers.push_back([this] { remote->Poll(); });
        }
        scene_data::RegisterScenes(*world, *book);
        StartMedia();
        // Hooks go in before the first scene is loaded, so the tracer is already attached when
        // that scene starts.
        InstallHooks();
        if (!world->SceneLoader().LoadNow(book->startScene, error)) {
            err << "folio play: " << error << '\n';
            return 2;
        }
        tracer.Sweep();
        Loop();
        Shutdown();
        return sceneError ? 2 : 0;
    }

    // Sound is optional: when the audio device does not open, a message is printed and the book
    // still plays. The device's callback holds a plain pointer to the media object, which is why
    // Shutdown closes the audio before releasing it.
    void StartMedia() {
#ifdef FOLIO_PLAY_MEDIA
        media = std::make_unique<media::LiveMedia>(*world);
        media->onError = [this](const std::string& line) { err << "folio play: " << line << '\n'; };
        std::string error;
        media::LiveMedia* m = media.get();
        if (!window.OpenAudio(
                m->Rate(), 2, [m](float* out, int frames) { m->Pull(out, frames); }, error))
            err << "folio play: no sound: " << error << '\n';
#endif
    }

    // Called at start and again on each resize. The new renderer is created while the old one
    // still exists, then replaces it, and the screen and background are pointed at the new one. On
    // failure `renderer` is left empty, so the caller must stop drawing; both callers end the run.
    bool MakeRenderer(int w, int h, std::string& error) {
        renderer = render::Renderer::Create(w, h, error);
        if (!renderer)
            return false;
        renderer->onError = [this](const std::string& m) { err << "folio play: " << m << '\n'; };
        screen->Attach(*renderer);
        background.renderer = renderer.get();
        return true;
    }

    void Configure() {
        world->Log().sink = [this](const std::string& line) { tracer.Log(line); };
        if (!book->version.empty())
            world->App().SetVersion(book->version);
        world->App().Seed(options.run.seed);
        if (options.run.online)
            world->App().SetReachability(*options.run.online);
        // A preferences file that does not open is just a warning here, and the run goes on.
        if (!options.run.prefs.empty()) {
            std::string error;
            if (!world->Prefs().Open(options.run.prefs, error))
                err << "folio play: warning: " << options.run.prefs << ": " << error << '\n';
        }
        // With --watch a failed load is shown in the window and the run continues; otherwise
        // sceneError makes Loop stop after the current frame and Run return 2.
        world->SceneLoader().onError = [this](const std::string& message) {
            err << "folio play: scene load: " << message << '\n';
            if (options.watch) // the maker mends the file and the scene is loaded again
                ShowErrors("scene load: " + message);
            else
                sceneError = true;
        };
    }

    void InstallHooks() {
        tracer.Attach(*world);
        // Runs inside the world's step. Queued input goes first, then targets from before a reload
        // are found again, and the camera feed comes last, so it has the final word on this
        // frame's tracking.
        world->inputPhase = [this] {
            for (const InputEvent& e : pending)
                Apply(e);
            pending.clear();
            if (refindTargets)
                RefindTargets();
            if (camera)
                camera();
        };
        world->endOfFrame = [this] { tracer.Sweep(); };
        if (options.watch)
            world->SceneLoader().onSceneLoaded = [this](const std::string&) {
                // Set for each scene that finishes loading, since scenes of one reload may finish
                // in different frames. foundTargets is kept after use for that reason.
                refindTargets = !foundTargets.empty();
            };
    }

    void Apply(const InputEvent& e) {
        // The picture is drawn at the window's size, so window pixels are picture pixels.
        if (e.kind == InputEvent::PointerDown)
            screen->Pointer().Down(e.x, e.y);
        else if (e.kind == InputEvent::PointerUp)
            screen->Pointer().Up(e.x, e.y);
        else if (e.kind == InputEvent::KeyDown || e.kind == InputEvent::KeyUp)
            keys->Key(e.key, e.kind == InputEvent::KeyDown);
    }

    // False when the window closes or the player asks to quit.
    bool PollWindow() {
        // Drains the window's queue. Escape, F1 and F12 are handled here at once; other presses,
        // releases and pointer events wait in `pending` until the next world step. Auto-repeated
        // presses are dropped, so a held key acts once.
        InputEvent e;
        while (window.Poll(e)) {
            switch (e.kind) {
            case InputEvent::Quit:
                return false;
            case InputEvent::Exposed:
                // An empty `presented` differs from whatever is rendered next, which forces a
                // Present even if the picture is the same.
                presented.clear(); // the window lost its picture: show it again
                unchangedFrames = 0;
                break;
            case InputEvent::Resized: {
                std::string error;
                if (!MakeRenderer(e.width, e.height, error)) {
                    err << "folio play: cannot draw at " << e.width << "x" << e.height << ": "
                        << error << '\n';
                    return false;
                }
                // The background's picture went to the renderer just replaced, so it is shown
                // again to the new one.
                background.Reshow();
                break;
            }
            case InputEvent::KeyDown:
                if (e.key == KeyEscape())
                    return false;
                if (e.key == KeyF(1))
                    overlay = !overlay;
                else if (e.key == KeyF(12))
                    screenshotWanted = true;
                else if (!e.repeat)
                    pending.push_back(e);
                break;
            default:
                pending.push_back(e);
                break;
            }
        }
        return true;
    }

    // One pass is: events, pacing, reload check, world step, render, text boxes, screenshot,
    // present, messages. The boxes are painted into `frame` before the comparison with
    // `presented`, so a change in their text counts as a changed picture.
    void Loop() {
        using Clock = std::chrono::steady_clock;
        auto start = Clock::now(), last = start;
        // The software presenter has no vsync: frames are paced to the display's rate instead.
        int fps = options.fps > 0 ? options.fps : window.RefreshRate();
        auto period =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
        auto due = start;
        while (PollWindow()) {
            // A picture that has not changed for half a second is checked only a few times a
            // second, and at once when the player does something.
            bool input = !pending.empty();
            // At 60 frames a second this is reached after 30 unchanged frames. An event that ends
            // the wait stays queued and is read by PollWindow on the next pass, which then runs at
            // full pace.
            if (unchangedFrames >= fps / 2 && !input) {
                window.WaitForEvent(kIdlePeriod);
                due = Clock::now();
            } else {
                std::this_thread::sleep_until(due);
            }
            // A late frame moves the schedule forward instead of leaving a backlog. At 60 frames a
            // second a frame that takes 50 ms is followed at once by the next, without a burst to
            // catch up on the missed ones.
            due = std::max(due + period, Clock::now());
            auto now = Clock::now();
            if (options.watch)
                Watch(now);
            double dt = std::chrono::duration<double>(now - last).count();
            last = now;
            // A stall of two seconds advances the book by 0.25 s. The idle wait of 0.1 s lies
            // below that limit, so a still picture does not slow book time. The lower bound keeps
            // the step above zero.
            world->Step(std::clamp(dt, 1e-4, kMaxFrameTime));
#ifdef FOLIO_PLAY_MEDIA
            media->AfterFrame();
#endif
            renderer->Render(WorldView(*world));
            frame = renderer->Pixels();
            auto drawn = Clock::now();
            // A running average: each frame contributes a tenth, so steady 10 ms frames read 1.0
            // at first, then 1.9, and approach 10. It measures work from the step to the finished
            // pixels, not the sleep before.
            frameMs =
                0.9 * frameMs + 0.1 * std::chrono::duration<double>(drawn - now).count() * 1e3;
            if (overlay)
                Overlay();
            if (errorText.width > 0)
                DrawOverlay(errorText, frame, renderer->Width(), renderer->Height(), true, true);
            if (screenshotWanted)
                Screenshot();
            // An unchanged picture is not sent to the display again.
            if (frame != presented) {
                window.Present(frame.data(), renderer->Width(), renderer->Height());
                presented = frame;
                unchangedFrames = 0;
            } else {
                // Input restarts the count even if nothing moved yet, so a delayed reaction to it
                // is still drawn at full rate.
                unchangedFrames = input ? 0 : unchangedFrames + 1;
            }
            AfterPresent();
            // The --until limit counts real time since the loop began, not book time, which can
            // lag behind after stalls.
            double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            if (world->App().QuitRequested() || sceneError ||
                (options.run.until && elapsed >= *options.run.until))
                break;
        }
    }

    // What is said about a frame is said once it is on screen, so a watcher can wait for it.
    void AfterPresent() {
        if (!shownOnce) {
            shownOnce = true;
            out << "folio play: showing " << book->name << '\n';
        }
        if (!reloadNames.empty()) {
            // An operation that is missing counts as finished, so it cannot hold the message back.
            bool done = std::all_of(reloadOps.begin(), reloadOps.end(),
                                    [](const auto& op) { return !op || op->isDone; });
            // One frame more: the reloaded scenes' targets are found again in the next one.
            if (done && ++framesSinceReload >= 2) {
                out << "folio play: reloaded " << reloadNames << '\n';
                reloadNames.clear();
                reloadOps.clear();
            }
        }
        out.flush(); // the trace of this frame, for whoever reads it now
    }

    // Each change pushes the reload back by the full settle time. Writes seen at 0 and 150 ms give
    // one reload at about 350 ms, on the first frame after that.
    void Watch(std::chrono::steady_clock::time_point now) {
        if (watch.Changed())
            reloadDue = now + kSettleTime;
        if (reloadDue && now >= *reloadDue) {
            reloadDue.reset();
            Reload();
        }
    }

    // The open scenes are built again from the files as they are now; a book with faults leaves
    // them running and shows the faults instead.
    void Reload() {
        // Reads the book afresh, and with faults returns before touching the world. Otherwise it
        // notes the open scenes and tracked targets, registers the new scenes and starts loading
        // them. The loads are asynchronous: RefindTargets and AfterPresent finish the job in later
        // frames.
        scene_data::Issues issues;
        auto fresh = scene_data::ReadBook(options.run.book, issues, BookReadOptions());
        if (!fresh || issues.HasErrors()) {
            std::string text = "the book has faults; the last good scene runs on:\n";
            for (auto& i : issues.All())
                if (!i.warning)
                    text += i.Text() + '\n';
            err << "folio play: " << text;
            ShowErrors(text);
            return;
        }
        // A clean read takes down the error box of an earlier failure.
        errorText = {};
        std::vector<std::string> reopen;
        // Scenes are matched by name, in the order they are open. One that the edited book no
        // longer has is not requested again.
        for (auto& scene : world->Scenes())
            for (auto& s : fresh->scenes)
                if (s->name == scene->Name())
                    reopen.push_back(s->name);
        // Names and poses are copied because the target objects belong to scenes about to be
        // replaced.
        foundTargets.clear();
        for (ImageTarget* t : ImageTargets(*world))
            if (t->IsTracked())
                foundTargets.push_back({t->targetName, t->Pose()});
        // The scenes built from the previous read may still hold on to it until they close.
        previousBook = std::move(liveBook);
        // Moving liveBook into previousBook frees the book from two reloads ago. The book read at
        // startup is held separately in `book` and stays.
        liveBook = std::make_unique<scene_data::Book>(std::move(*fresh));
        scene_data::RegisterScenes(*world, *liveBook);
        renderer->ReloadBookFiles(); // an edited picture or model shows too
        std::string names;
        reloadOps.clear();
        for (size_t i = 0; i < reopen.size(); ++i) {
            // The first load replaces the open scenes and the rest join it. With A and B open, A
            // loads as Single and B as Additive; the other way round, loading A would close B.
            auto mode = i == 0 ? LoadSceneMode::Single : LoadSceneMode::Additive;
            if (auto op = world->SceneLoader().LoadSceneAsync(reopen[i], mode)) {
                op->allowSceneActivation = true;
                reloadOps.push_back(op);
            }
            names += (i ? ", " : "") + reopen[i];
        }
        reloadNames = names.empty() ? "the book" : names;
        framesSinceReload = 0;
    }

    // The rebuilt scenes' targets are found again where the old ones were, as a camera would.
    void RefindTargets() {
        // Cleared before the permission test, so a refusal is not retried each frame; the next
        // scene load sets it again.
        refindTargets = false;
        if (!ArCamera::ReportsAllowed(*world))
            return;
        for (ImageTarget* t : ImageTargets(*world))
            for (auto& [name, pose] : foundTargets)
                if (t->targetName == name && !t->IsTracked()) {
                    t->SetPose(pose);
                    t->SetTracked(true);
                }
    }

    // Needs a renderer, whose size limits the text. Without a default font the box keeps its
    // earlier content. The text is not laid out again on resize; DrawOverlay clips it.
    void ShowErrors(const std::string& text) {
        ui::FontSet* font = ui::FontSet::Default();
        if (font)
            ui::RasterText(*font, text, 14, static_cast<float>(renderer->Width()) - 32,
                           static_cast<float>(renderer->Height()) / 2, TextAnchor::UpperLeft,
                           errorText);
    }

    void Overlay() {
        ui::FontSet* font = ui::FontSet::Default();
        if (!font)
            return;
        // Refreshed a few times a second: the numbers stay readable and the text is not
        // rasterised every frame.
        if (world->Frame() % 15 == 0 || overlayText.width == 0) {
            char head[96];
            std::snprintf(head, sizeof head, "frame %.1f ms (%.0f fps), book time %.1f s\n",
                          frameMs, frameMs > 0 ? 1000.0 / frameMs : 0.0, world->Time());
            std::string text = head + keys->State() + KeyInputs::Help();
            ui::RasterText(*font, text, 14, static_cast<float>(renderer->Width()) - 32,
                           static_cast<float>(renderer->Height()) - 32, TextAnchor::LowerLeft,
                           overlayText);
        }
        if (overlayText.width > 0)
            DrawOverlay(overlayText, frame, renderer->Width(), renderer->Height());
    }

    void Screenshot() {
        // Cleared first, so a missing file name or failed write is reported once per key press.
        // The picture saved is `frame` with its text boxes already drawn in.
        screenshotWanted = false;
        if (options.screenshot.empty()) {
            err << "folio play: F12 needs --screenshot FILE\n";
            return;
        }
        std::string error;
        if (!render::WritePng(options.screenshot, renderer->Width(), renderer->Height(),
                              frame.data(), error))
            err << "folio play: " << options.screenshot << ": " << error << '\n';
        else
            tracer.Note("screenshot", options.screenshot);
    }

    // Takes things apart in dependency order. The hooks are removed before the scenes are
    // destroyed, and preferences are saved afterwards, so changes made while scenes close are
    // included. The background drops its plain renderer pointer before the renderer goes, and the
    // keys and screen go before the world they refer to.
    void Shutdown() {
        window.CloseAudio(); // the device's thread pulls from the media until it stops
        world->inputPhase = nullptr;
        world->endOfFrame = nullptr;
        world->DestroyAllScenes();
        tracer.Sweep();
        tracer.Detach();
        if (!options.run.prefs.empty()) {
            std::string error;
            if (!world->Prefs().Save(&error))
                err << "folio play: " << options.run.prefs << ": " << error << '\n';
        }
        background.renderer = nullptr;
        renderer.reset();
#ifdef FOLIO_PLAY_MEDIA
        media.reset();
#endif
        keys.reset();
        screen.reset();
        world.reset();
    }

    // Members are destroyed from the last to the first. `remote` stands before `world`, so the
    // world, which holds a plain pointer to it, goes first.
    const PlayOptions& options;
    std::ostream& out;
    std::ostream& err;
    app::Tracer tracer;
    Window window;
    std::optional<scene_data::Book> book;
    // --watch: the book as last read without faults, and the read before it.
    BookWatch watch;
    std::optional<std::chrono::steady_clock::time_point> reloadDue;
    std::unique_ptr<scene_data::Book> liveBook, previousBook;
    std::vector<std::pair<std::string, std::optional<TargetPose>>> foundTargets;
    bool refindTargets = false;
    ui::TextImage errorText;
    std::string remoteReport;
    bool shownOnce = false;
    // A reload is announced once its scenes are drawn.
    std::string reloadNames;
    std::vector<std::shared_ptr<SceneLoadOperation>> reloadOps;
    int framesSinceReload = 0;
    std::unique_ptr<RemoteContent> remote;
    std::function<void()> camera;
    std::unique_ptr<World> world;
    std::unique_ptr<render::Renderer> renderer;
    app::CameraBackground background; // the camera's pictures behind the book
#ifdef FOLIO_PLAY_MEDIA
    std::unique_ptr<media::LiveMedia> media;
#endif
    std::unique_ptr<ui::ScreenUi> screen;
    std::unique_ptr<KeyInputs> keys;
    std::vector<InputEvent> pending;
    std::vector<uint8_t> frame;
    std::vector<uint8_t> presented; // the picture the window shows
    int unchangedFrames = 0;
    ui::TextImage overlayText;
    double frameMs = 0;
    bool overlay = false;
    bool screenshotWanted = false;
    bool sceneError = false;
};

} // namespace

// Returns 0 after printing help, and 2 for bad options or a missing display; otherwise the status
// comes from Play. Help is handled before the display check, so it also works on a machine without
// one.
int PlayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    PlayOptions options;
    std::string error;
    if (!ParseOptions(args, options, error)) {
        err << "folio play: " << error << "\n\n" << kHelp << KeyInputs::Help();
        return 2;
    }
    if (options.run.help) {
        out << kHelp << KeyInputs::Help();
        return 0;
    }
    if (!HasDisplay()) {
        err << "folio play: no display (DISPLAY is not set); `folio run BOOK --render WxH` draws "
               "headless\n";
        return 2;
    }
    // Types are registered before Play reads the book, which builds components.
    app::RegisterAllTypes();
    return Play(options, out, err).Execute();
}

} // namespace folio::window
