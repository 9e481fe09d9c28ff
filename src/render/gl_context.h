// An OpenGL ES 3.0 context and the framebuffer every frame is drawn into. On the desktop that is
// a framebuffer object whose colour is a texture, so that a picture of the frame's size can be
// written into it without drawing. In the browser it is the canvas's own (multisampled by the
// context, rows bottom first as the page shows them): a copy there costs a full-canvas pass. The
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
    // Both 0 when frames are drawn on screen (framebuffer 0 is the screen's).
    unsigned Framebuffer() const { return framebuffer; }
    unsigned ColorTexture() const { return colorTexture; }
    // Frames go straight to the host's screen: multisampled by the host, rows bottom first.
    bool Onscreen() const { return onscreen; }
    void MakeCurrent();
    // Shows the frame where the host can see it: nothing to do on either host (the desktop's
    // pictures are read back; the browser shows its canvas after the animation frame).
    void Present();
    // The picture of the host's element `element` (a page's <video>) into the bound 2D texture;
    // `sameSize`: the texture already holds a picture of width×height. False where the host has
    // no such element (always on the desktop).
    bool UploadPageElement(int element, unsigned internalFormat, int width, int height,
                           bool sameSize);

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
    bool onscreen = false;
};

} // namespace folio::render
