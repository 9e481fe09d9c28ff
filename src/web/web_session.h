// A book running in the page: read from the in-memory file system, tracked from the frames the
// page pushes, drawn on the page's canvas, touched through the pointer calls.
//
// Time: with a fixed frame time each pushed camera frame advances the book by exactly one frame
// (repeatable, so that runs compare with `folio run --camera`); without one every animation
// frame advances it by the time measured since the last.
#pragma once

#include "app/camera_background.h"
#include "app/camera_feed.h"
#include "app/tracer.h"
#include "platform/engine/world.h"
#include "platform/remote/remote_content.h"
#include "render/renderer.h"
#include "scene_data/book.h"
#include "ui/canvas_layer.h"
#include "ui/pointer_input.h"
#include "web/page_calls.h"

#include <memory>
#include <optional>
#include <string>

namespace folio::web {

struct SessionOptions {
    double fixedDt = 0; // seconds; 0: measured
    app::TraceKinds trace;
    // False with `error` set on a malformed text or an unknown field or trace kind.
    bool Parse(const std::string& json, std::string& error);
};

enum class PointerKind { Down = 0, Move = 1, Up = 2, Cancel = 3 };

class WebSession {
public:
    WebSession();
    ~WebSession();
    // Reads and starts the book, drawn at width×height, or undrawn at 0×0; false after its
    // errors were reported.
    bool Start(const std::string& bookDir, const SessionOptions& options, int width, int height);

    // The page's camera has a new picture (already in tracking::PageCamera()).
    void CameraFrame();
    // The page has no camera: `reason` goes to the book's camera-error handlers.
    void CameraUnavailable(const std::string& reason);
    // An animation frame.
    void AnimationFrame(double nowSeconds);
    void Pointer(PointerKind kind, double x, double y);
    void Resize(int width, int height);

private:
    void StartContent();
    bool StartRendering(int width, int height);
    tracking::TrackerSettings Tracking() const;
    void Step(std::optional<double> measuredDt);
    void SavePreferences();
    void Report(const std::string& line);

    SessionOptions options;
    LineStream out;
    LineStream err;
    std::optional<app::Tracer> tracer; // made with the options
    std::optional<scene_data::Book> book;
    std::unique_ptr<World> world;
    std::unique_ptr<app::CameraFeed> camera;
    std::unique_ptr<RemoteContent> content;
    std::unique_ptr<render::Renderer> renderer;
    std::unique_ptr<ui::ScreenUi> screen;
    std::unique_ptr<ui::PointerInput> undrawnPointer; // laid out on a portrait phone's screen
    app::CameraBackground background;
    std::optional<double> lastAnimationFrame;
    bool pointerDown = false;
    bool firstPictureTaken = false;
    bool stopped = false;
    bool prefsSaveFailed = false;
};

} // namespace folio::web
