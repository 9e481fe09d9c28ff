// The browser's context: WebGL2 on the page's canvas (the "#canvas" element the page hands the
// module). Frames are drawn offscreen as on the desktop and copied to the canvas to be shown.
#include "render/gl_context.h"

#include <GLES3/gl3.h>
#include <emscripten/html5.h>

namespace folio::render {

bool GlContext::OpenHost(std::string& error) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = false;
    attributes.depth = false;
    attributes.antialias = false;
    // The picture is read back for screenshots and tests after it is shown.
    attributes.preserveDrawingBuffer = true;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle =
        emscripten_webgl_create_context("#canvas", &attributes);
    if (handle <= 0) {
        error = "this browser cannot make a WebGL2 context on the canvas";
        return false;
    }
    context = reinterpret_cast<void*>(handle);
    MakeCurrent();
    return true;
}

void GlContext::MakeCurrent() {
    emscripten_webgl_make_context_current(
        static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(reinterpret_cast<intptr_t>(context)));
}

void GlContext::Present() {
    int canvasWidth = 0, canvasHeight = 0;
    emscripten_webgl_get_drawing_buffer_size(
        static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(reinterpret_cast<intptr_t>(context)),
        &canvasWidth, &canvasHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Frames are drawn with their top row first (as they are read back), the canvas shows its
    // first row at the bottom: the copy turns it over.
    glBlitFramebuffer(0, 0, width, height, 0, canvasHeight, canvasWidth, 0, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

void GlContext::CloseHost() {
    emscripten_webgl_destroy_context(
        static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(reinterpret_cast<intptr_t>(context)));
}

} // namespace folio::render
