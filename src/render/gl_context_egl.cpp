// The desktop's context: Mesa's surfaceless EGL platform, no window.
#include "render/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdio>

namespace folio::render {

namespace {
// Must run right after the failing call: eglGetError returns the last call's error and resets it.
std::string EglError(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", eglGetError());
    return std::string(what) + " failed (EGL error " + code + ")";
}
} // namespace

bool GlContext::OpenHost(std::string& error) {
    // An extension's entry point is looked up at run time, not linked.
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getDisplay) {
        error = "EGL has no eglGetPlatformDisplayEXT";
        return false;
    }
    EGLDisplay d = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, nullptr, nullptr)) {
        error = EglError("opening the surfaceless EGL display");
        return false;
    }
    display = d;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        error = EglError("eglBindAPI");
        return false;
    }
    // The context has neither config nor surface, because frames go into the framebuffer object
    // that Init makes.
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                 EGL_NONE};
    EGLContext ctx = eglCreateContext(d, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (ctx == EGL_NO_CONTEXT) {
        error = EglError("creating an OpenGL ES 3.0 context");
        return false;
    }
    // MakeCurrent reads both display and context, so both are stored before it is called.
    context = ctx;
    MakeCurrent();
    return true;
}

void GlContext::MakeCurrent() {
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
}

void GlContext::Present() {}

bool GlContext::UploadPageElement(int, unsigned, int, int, bool) {
    return false;
}

// The context is released first: destroying one that is still current only marks it for deletion.
// Clearing the surfaces as well is required when no context is given.
void GlContext::CloseHost() {
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    // The display stays initialised: terminating it unloads the driver, whose process-long
    // allocations the leak checker could then no longer name.
}

} // namespace folio::render
