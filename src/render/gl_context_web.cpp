// The browser's context: WebGL2 on the page's canvas (the "#canvas" element the page hands the
// module). Frames are drawn straight into the canvas, multisampled by the context: a software
// rasterizer spends a full-canvas pass on every copy of a frame.
#include "render/gl_context.h"

#include <GLES3/gl3.h>
#include <emscripten/em_js.h>
#include <emscripten/html5.h>

namespace folio::render {

bool GlContext::OpenHost(std::string& error) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = false;
    attributes.depth = true;
    attributes.stencil = false;
    attributes.antialias = true;
    // Nothing reads the canvas back (screenshots are the page's), and a preserved buffer costs
    // the browser a full-canvas copy every frame; a frame the renderer skips leaves the canvas
    // untouched, so the page keeps showing the last picture.
    attributes.preserveDrawingBuffer = false;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle =
        emscripten_webgl_create_context("#canvas", &attributes);
    if (handle <= 0) {
        error = "this browser cannot make a WebGL2 context on the canvas";
        return false;
    }
    context = reinterpret_cast<void*>(handle);
    onscreen = true;
    MakeCurrent();
    return true;
}

void GlContext::MakeCurrent() {
    emscripten_webgl_make_context_current(
        static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(reinterpret_cast<intptr_t>(context)));
}

void GlContext::Present() {}

namespace {
// The page's films (site/folio-video.js) upload their own element on the context's WebGL2
// object, where they count what they upload.
// clang-format off
EM_JS(int, UploadFilmElement, (int element, unsigned format, int width, int height, int same), {
    const films = Module["folioVideo"];
    return films && films.Upload(element, GLctx, format, width, height, same !== 0) ? 1 : 0;
});
// clang-format on
} // namespace

bool GlContext::UploadPageElement(int element, unsigned internalFormat, int width, int height,
                                  bool sameSize) {
    return UploadFilmElement(element, internalFormat, width, height, sameSize ? 1 : 0) != 0;
}

void GlContext::CloseHost() {
    emscripten_webgl_destroy_context(
        static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(reinterpret_cast<intptr_t>(context)));
}

} // namespace folio::render
