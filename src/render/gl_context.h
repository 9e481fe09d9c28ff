// An OpenGL ES 3.0 context without a window (Mesa's surfaceless EGL platform: llvmpipe where
// there is no GPU) and the framebuffer object every frame is drawn into. Its colour is a texture,
// so that a picture of the frame's size can be written into it without drawing.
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

private:
    GlContext() = default;
    bool Init(int width, int height, std::string& error);

    void* display = nullptr;
    void* context = nullptr;
    unsigned framebuffer = 0;
    unsigned colorTexture = 0;
    unsigned depthBuffer = 0;
    int width = 0, height = 0;
};

} // namespace folio::render
