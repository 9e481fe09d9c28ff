// A desktop window through SDL2 that shows RGBA frames drawn elsewhere (offscreen), and reports
// the mouse, touches, keys, resizes and close requests. SDL stays inside this file pair.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace folio::window {

struct InputEvent {
    enum Kind { None, Quit, Resized, Exposed, PointerDown, PointerUp, KeyDown, KeyUp } kind = None;
    float x = 0, y = 0; // pointer: window pixels from the top-left corner
    int width = 0, height = 0;
    int key = 0; // SDL keycode: letters and digits as their lower-case ASCII
    bool shift = false;
    bool repeat = false;
};

// Key codes that are not characters, as SDL numbers them.
int KeyF(int n);
int KeyEscape();

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // False with `error` set when there is no display or SDL cannot make a window.
    bool Open(const std::string& title, int width, int height, std::string& error);
    void SetTitle(const std::string& title);
    // The display's refresh rate in Hz, 60 when it does not say.
    int RefreshRate() const;
    // Shows a frame of width × height RGBA8 pixels, rows top first, scaled to the window.
    void Present(const uint8_t* rgba, int width, int height);
    // The next pending event; false when there is none.
    bool Poll(InputEvent& e);
    // Waits until an event is pending or `seconds` pass.
    void WaitForEvent(double seconds);
    int Width() const { return width; }
    int Height() const { return height; }

    // Plays sound pulled from `fill` (interleaved float samples, `frames` × channels) on the
    // default audio device; false with `error` set when there is none.
    bool OpenAudio(int rate, int channels, std::function<void(float*, int frames)> fill,
                   std::string& error);
    void CloseAudio();

    struct Sdl;

private:
    std::unique_ptr<Sdl> sdl;
    int width = 0, height = 0;
};

} // namespace folio::window
