// The module's calls for the page (see README.md beside this file): start a book, push camera
// pictures and pointer events, tell of a resized canvas. The main loop runs on the browser's
// animation frames.
#include "tracking/pushed_frames.h"
#include "web/page_calls.h"
#include "web/web_session.h"

#include <cstdint>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <memory>

namespace {

std::unique_ptr<folio::web::WebSession> session;

void AnimationFrame() {
    if (session)
        session->AnimationFrame(emscripten_get_now() / 1000.0);
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int folio_start(const char* bookDir, const char* optionsJson) {
    if (session) {
        folio::web::ReportToPage("folio: a book is already running");
        return 1;
    }
    folio::web::SessionOptions options;
    std::string error;
    if (!options.Parse(optionsJson ? optionsJson : "", error)) {
        folio::web::ReportToPage("folio: " + error);
        return 2;
    }
    // No canvas (node, a worker): the book runs undrawn.
    int width = 0, height = 0;
    if (folio::web::HasCanvas() &&
        emscripten_get_canvas_element_size("#canvas", &width, &height) != EMSCRIPTEN_RESULT_SUCCESS)
        width = height = 0;
    auto s = std::make_unique<folio::web::WebSession>();
    try {
        if (!s->Start(bookDir ? bookDir : "/book", options, width, height))
            return 2;
    } catch (const std::exception& e) {
        folio::web::ReportToPage(std::string("folio: error: ") + e.what());
        return 2;
    }
    session = std::move(s);
    emscripten_set_main_loop(AnimationFrame, 0, false);
    return 0;
}

EMSCRIPTEN_KEEPALIVE std::uint8_t* folio_camera_buffer(int width, int height) {
    return folio::tracking::PageCamera().Buffer(width, height);
}

EMSCRIPTEN_KEEPALIVE void folio_camera_frame(int width, int height, double timeSeconds) {
    if (!folio::tracking::PageCamera().Commit(width, height, timeSeconds)) {
        folio::web::ReportToPage("folio: warning: a camera picture of " + std::to_string(width) +
                                 "x" + std::to_string(height) +
                                 " does not fit the buffer asked for; dropped");
        return;
    }
    if (session)
        session->CameraFrame();
}

EMSCRIPTEN_KEEPALIVE void folio_camera_unavailable(const char* reason) {
    if (session)
        session->CameraUnavailable(reason && *reason ? reason : "no camera");
}

EMSCRIPTEN_KEEPALIVE void folio_pointer(int kind, double x, double y) {
    if (session && kind >= 0 && kind <= 3)
        session->Pointer(static_cast<folio::web::PointerKind>(kind), x, y);
}

EMSCRIPTEN_KEEPALIVE void folio_resize(int widthPx, int heightPx) {
    if (session)
        session->Resize(widthPx, heightPx);
}

} // extern "C"

// The page starts the book when its files are in place; nothing runs before.
int main() {
    return 0;
}
