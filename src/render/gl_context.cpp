/*
 * Opens the host's context and, unless the host draws on screen, builds the framebuffer that
 * finished frames land in: an RGBA8 texture for colour and a 24-bit renderbuffer for depth. Create
 * hands out a context only after Init succeeds; otherwise the destructor frees whatever was made.
 */
#include "render/gl_context.h"

#include <GLES3/gl3.h>

namespace folio::render {

std::unique_ptr<GlContext> GlContext::Create(int w, int h, std::string& error) {
    std::unique_ptr<GlContext> c(new GlContext());
    if (!c->Init(w, h, error))
        return nullptr;
    return c;
}

bool GlContext::Init(int w, int h, std::string& error) {
    width = w;
    height = h;
    if (!OpenHost(error))
        return false;
    if (onscreen)
        return true;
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

GlContext::~GlContext() {
    // Without a context there is nothing to delete and no GL to call. GL ignores the name 0 when
    // deleting, so a half-finished Init is cleaned up too.
    if (context) {
        MakeCurrent();
        if (framebuffer)
            glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &colorTexture);
        glDeleteRenderbuffers(1, &depthBuffer);
        CloseHost();
    }
}

} // namespace folio::render
