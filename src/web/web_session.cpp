/*
 * Joins one book's world to the browser. Start reads the book, builds the world, hangs the camera,
 * trace, media and drawing hooks on it and loads the start scene; after that the page's calls
 * drive it. CameraFrame and AnimationFrame both lead to Step, which runs one frame of the world,
 * and the fixed frame time decides which of them sets the pace. The hooks capture this session, so
 * the destructor takes them off before it frees what they use. Start has to succeed before the
 * other calls, since AnimationFrame uses the camera untested.
 */
#include "web/web_session.h"

#include "app/register_all.h"
#include "media/page_audio.h"
#include "media/page_video.h"
#include "platform/engine/world_view.h"
#include "tracking/pushed_frames.h"
#include "web/web_content.h"

#include <nlohmann/json.hpp>

namespace folio::web {

namespace {
constexpr double kMeasuredFrame = 1.0 / 60; // the world's nominal step when time is measured
// The screen an undrawn book's pointer lands on: the canvases' reference resolution.
constexpr int kScreenWidth = 1080, kScreenHeight = 1920;
} // namespace

// Parsing runs without exceptions, so malformed text comes back as a discarded value and is tested
// with the non-object case. Empty text counts as {}. Fields are applied one by one, so a failure
// can leave earlier ones already set. {"fixedDt": -1} fails the range test and falls through to
// "options: fixedDt: bad value -1".
bool SessionOptions::Parse(const std::string& text, std::string& error) {
    nlohmann::json j = nlohmann::json::parse(text.empty() ? "{}" : text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "options: not a JSON object: " + text;
        return false;
    }
    for (auto& [key, value] : j.items()) {
        if (key == "fixedDt" && value.is_number() && value.get<double>() >= 0) {
            fixedDt = value.get<double>();
        } else if (key == "trace" && value.is_string()) {
            if (!trace.Parse(value.get<std::string>(), error)) {
                error = "options: trace: " + error;
                return false;
            }
        } else {
            error = "options: " + key + ": " +
                    (key == "fixedDt" || key == "trace" ? "bad value " + value.dump()
                                                        : std::string("unknown option"));
            return false;
        }
    }
    return true;
}

WebSession::WebSession()
    : out([](const std::string& line) { EventToPage(line); }),
      err([](const std::string& line) { ReportToPage(line); }) {}

WebSession::~WebSession() {
    // Start can fail before it makes the world, and then no hooks were set. The tracer is made
    // earlier than the world, so it exists whenever the world does.
    if (world) {
        world->inputPhase = nullptr;
        world->endOfFrame = nullptr;
        world->DestroyAllScenes();
        world->SetRemote(nullptr);
        tracer->Detach();
        // The audio and video players are shared instances that outlive the session; a handler
        // left in them would call into a destroyed object.
        media::PageAudio::Instance().onError = nullptr;
        media::PageVideo::Instance().onError = nullptr;
    }
    screen.reset();
    undrawnPointer.reset();
    camera.reset();
    // Needs the content object still alive, as it compares the system inside it with the one the
    // pump holds.
    StopWebContent(content.get());
    content.reset();
    world.reset();
    renderer.reset();
}

void WebSession::Report(const std::string& line) {
    // The newline is what makes the stream hand the line on; without it the text would wait in the
    // buffer.
    err << line << '\n';
}

bool WebSession::Start(const std::string& bookDir, const SessionOptions& o, int width, int height) {
    options = o;
    // Comes before the book is read, because the reader's callback below already uses the tracer
    // for each component built.
    tracer.emplace(options.trace, out);
    app::RegisterAllTypes();
    scene_data::ReadOptions read;
    if (options.trace.events)
        read.onComponentBuilt = [this](Component& c) { tracer->WireEvents(c); };
    scene_data::Issues issues;
    auto readBook = scene_data::ReadBook(bookDir, issues, read);
    for (auto& i : issues.All())
        Report(i.Text());
    // Issues are reported above in either case, so warnings alone reach the page and the start
    // goes on.
    if (!readBook || issues.HasErrors())
        return false;
    book = std::move(*readBook);

    world = std::make_unique<World>(options.fixedDt > 0 ? options.fixedDt : kMeasuredFrame);
    world->Log().sink = [this](const std::string& line) { tracer->Log(line); };
    if (!book->version.empty())
        world->App().SetVersion(book->version);
    world->SceneLoader().onError = [this](const std::string& message) {
        Report("folio: scene load: " + message);
    };
    // Kept in the page's storage, one store per book, saved after each frame that changed it.
    std::string prefsError;
    if (!world->Prefs().Open("prefs/" + (book->name.empty() ? "book" : book->name), prefsError))
        Report("folio: warning: " + prefsError);
    scene_data::RegisterScenes(*world, *book);
    StartContent();
    camera = std::make_unique<app::CameraFeed>(
        *world, std::make_unique<tracking::PushedFrameSource>(tracking::PageCamera()), "",
        Tracking());
    // The tracker is given the picture in gray; the background takes the page's colours.
    camera->onPicture = [this](const tracking::Frame& f) {
        background.ShowRgba(tracking::PageCamera().Rgba(), f.width, f.height);
    };
    if (width > 0 && height > 0) {
        if (!StartRendering(width, height))
            return false;
    } else {
        undrawnPointer = std::make_unique<ui::PointerInput>(*world, kScreenWidth, kScreenHeight);
    }
    tracer->Attach(*world);
    // Reads the camera member at each call, so the feed that CameraUnavailable puts in its place
    // is used without setting the hook again.
    world->inputPhase = [this] { camera->InputPhase(); };
    media::PageAudio::Instance().onError = [this](const std::string& line) {
        Report("folio: " + line);
    };
    media::PageVideo::Instance().onError = media::PageAudio::Instance().onError;
    // An undrawn book has no renderer, yet its frames are still traced, saved and synced with the
    // page's media.
    world->endOfFrame = [this] {
        tracer->Sweep();
        SavePreferences();
        media::PageVideo::Instance().Sync(*world);
        media::PageAudio::Instance().AfterFrame(WorldView(*world));
        if (renderer) {
            renderer->Render(WorldView(*world));
            renderer->Present();
        }
    };
    std::string error;
    if (!world->SceneLoader().LoadNow(book->startScene, error)) {
        Report("folio: " + error);
        return false;
    }
    // Does for the freshly loaded start scene what endOfFrame does after a frame, without saving
    // or drawing, so that tracing and media have it before the first Step.
    tracer->Sweep();
    media::PageVideo::Instance().Sync(*world);
    media::PageAudio::Instance().AfterFrame(WorldView(*world));
    return true;
}

void WebSession::StartContent() {
    std::function<void(const std::string&)> trace;
    if (options.trace.remote)
        trace = [this](const std::string& line) { tracer->Note("remote", line); };
    auto report = [this](const std::string& line) { Report(line); };
    content = StartWebContent(*book, *world, trace, report);
    if (content) {
        world->SetRemote(content.get());
        world->pollers.push_back([this] { content->Poll(); });
    }
}

// Also serves Resize, so it first drops the old screen and renderer, the screen before the
// renderer it was attached to. The background's pointer is cleared as well, so a failed Create
// leaves it null and not pointing at a freed renderer.
bool WebSession::StartRendering(int width, int height) {
    screen.reset();
    renderer.reset();
    background.renderer = nullptr;
    std::string error;
    renderer = render::Renderer::Create(width, height, error);
    if (!renderer) {
        Report("folio: " + error);
        return false;
    }
    renderer->onError = [this](const std::string& message) { Report("folio: " + message); };
    background.renderer = renderer.get();
    screen = std::make_unique<ui::ScreenUi>(*world);
    screen->Attach(*renderer);
    return true;
}

void WebSession::SavePreferences() {
    std::string error;
    // Preferences that fail to save are tried again after later frames for as long as they stay
    // dirty; only the first failure is reported.
    if (world->Prefs().Dirty() && !world->Prefs().Save(&error) && !prefsSaveFailed) {
        Report("folio: warning: " + error);
        prefsSaveFailed = true; // once: it fails again every frame until the storage has room
    }
}

// An empty measuredDt takes the step the world was built with. Once the book asks to quit, stopped
// stays set and later calls do nothing.
void WebSession::Step(std::optional<double> measuredDt) {
    if (stopped || !world)
        return;
    if (measuredDt)
        world->Step(*measuredDt);
    else
        world->Step();
    if (world->App().QuitRequested())
        stopped = true;
}

tracking::TrackerSettings WebSession::Tracking() const {
    tracking::TrackerSettings settings;
    // A fixed frame time is a run that repeats: no search cut short by a busy machine.
    if (options.fixedDt > 0)
        settings.detectBudgetMs = 0;
    return settings;
}

// With measured time this returns at once: the picture waits in the page camera for the input
// phase of an animation frame. With a fixed time, three pushed pictures make two steps, as the
// first is only tracked.
void WebSession::CameraFrame() {
    if (options.fixedDt <= 0 || stopped || !world)
        return;
    // The first picture is the one at book time 0, tracked before the first frame as
    // `folio run --camera` tracks a file's first picture; each later one is a frame.
    if (!firstPictureTaken) {
        firstPictureTaken = true;
        camera->InputPhase();
        return;
    }
    Step(std::nullopt);
}

void WebSession::CameraUnavailable(const std::string& reason) {
    if (!world)
        return;
    // A source that cannot be opened: the feed reports why to the book's error handlers.
    camera = std::make_unique<app::CameraFeed>(*world, nullptr, reason, Tracking());
}

// The first call only records its time, as there is nothing to measure from. With measured time,
// calls at 10.000 and 10.016 seconds give a step of 0.016.
void WebSession::AnimationFrame(double now) {
    std::optional<double> last = lastAnimationFrame;
    lastAnimationFrame = now;
    if (options.fixedDt > 0) {
        // Pushed frames set the pace; without a camera the animation frames do.
        if (!camera->Opened())
            Step(std::nullopt);
        return;
    }
    if (last)
        Step(now - *last);
}

// Goes to the drawn screen's pointer or to the undrawn one. An Up or Cancel counts only after a
// Down, so a release whose press never came here is dropped.
void WebSession::Pointer(PointerKind kind, double x, double y) {
    if (!screen && !undrawnPointer)
        return;
    ui::PointerInput& p = screen ? screen->Pointer() : *undrawnPointer;
    switch (kind) {
    case PointerKind::Down:
        pointerDown = true;
        p.Down(float(x), float(y));
        break;
    case PointerKind::Up:
        if (pointerDown)
            p.Up(float(x), float(y));
        pointerDown = false;
        break;
    case PointerKind::Cancel:
        // Released where nothing is: no click.
        if (pointerDown)
            p.Up(-1, -1);
        pointerDown = false;
        break;
    case PointerKind::Move:
        break; // the hit test takes presses and releases only
    }
}

void WebSession::Resize(int width, int height) {
    // An undrawn book has no renderer and ignores sizes; a collapsed canvas of zero width or
    // height keeps the current renderer.
    if (!world || !renderer || width <= 0 || height <= 0)
        return;
    // An unchanged size would otherwise rebuild the renderer and the screen for nothing.
    if (renderer && renderer->Width() == width && renderer->Height() == height)
        return;
    StartRendering(width, height);
}

} // namespace folio::web
