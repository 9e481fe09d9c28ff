/*
 * Sets up an OpenGL ES 3 context that needs no window and draws into its own framebuffer. Init
 * opens the display, creates the context, makes it current and only then creates the colour
 * texture and depth buffer. The framebuffer is left bound, ready for drawing.
 */
#include "render/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <cstdio>

namespace folio::render {

namespace {
// eglGetError reports and resets the latest call's status, so this must run before any other EGL
// call.
std::string EglError(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", eglGetError());
    return std::string(what) + " failed (EGL error " + code + ")";
}
} // namespace

std::unique_ptr<GlContext> GlContext::Create(int w, int h, std::string& error) {
    std::unique_ptr<GlContext> c(new GlContext());
    // On failure the destructor runs on a partly initialised object, so it has to cope with
    // missing handles.
    if (!c->Init(w, h, error))
        return nullptr;
    return c;
}

bool GlContext::Init(int w, int h, std::string& error) {
    width = w;
    height = h;
    // This is an extension entry point, so it is looked up at run time and may be absent.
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
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                 EGL_NONE};
    // No config is chosen because there is no EGL surface; the attachments below set the pixel
    // formats.
    EGLContext ctx = eglCreateContext(d, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (ctx == EGL_NO_CONTEXT) {
        error = EglError("creating an OpenGL ES 3.0 context");
        return false;
    }
    // Stored before MakeCurrent, which reads the member.
    context = ctx;
    MakeCurrent();
    glGenTextures(1, &colorTexture);
    glBindTexture(GL_TEXTURE_2D, colorTexture);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, w, h);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "the offscreen framebuffer is incomplete";
        return false;
    }
    return true;
}

void GlContext::MakeCurrent() {
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
}

GlContext::~GlContext() {
    // GL objects are created only after the context exists, so without one there are none to
    // delete.
    if (context) {
        // GL deletes act on the current context, which may be another one by now.
        MakeCurrent();
        if (framebuffer)
            glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &colorTexture);
        glDeleteRenderbuffers(1, &depthBuffer);
        // EGL puts off destroying a context that is still current, so it is released first.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
    }
    // The display stays initialised: terminating it unloads the driver, whose process-long
    // allocations the leak checker could then no longer name.
}

} // namespace folio::render
