// An OpenGL ES 3.0 context and the framebuffer object every frame is drawn into. Its colour is a
// texture, so that a picture of the frame's size can be written into it without drawing. The
// context comes from the host: Mesa's surfaceless EGL platform on the desktop (llvmpipe where
// there is no GPU), the page's WebGL2 canvas in the browser (gl_context_egl.cpp, _web.cpp).
#pragma once

#include <memory>
#include <string>

namespace folio::render {

class GlContext {
public:
    // Null with `error` set when no context can be made.
    static std::unique_ptr<GlContext> Create(int width, int height, std::string& error);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    int Width() const { return width; }
    int Height() const { return height; }
    unsigned Framebuffer() const { return framebuffer; }
    unsigned ColorTexture() const { return colorTexture; }
    void MakeCurrent();
    // Shows the framebuffer where the host can see it: the canvas in the browser; nothing on the
    // desktop, whose pictures are read back.
    void Present();

private:
    GlContext() = default;
    bool Init(int width, int height, std::string& error);
    // Per host: open the context and make it current; close it.
    bool OpenHost(std::string& error);
    void CloseHost();

    void* display = nullptr;
    void* context = nullptr;
    unsigned framebuffer = 0;
    unsigned colorTexture = 0;
    unsigned depthBuffer = 0;
    int width = 0, height = 0;
};

} // namespace folio::render
