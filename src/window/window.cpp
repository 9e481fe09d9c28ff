/*
 * Wraps an SDL window, its input and its audio device. Open must succeed before Present, which
 * copies finished RGBA pixels to the window; Poll turns SDL events into InputEvent values one at a
 * time. Audio runs on SDL's own thread, which calls the function given to OpenAudio until
 * CloseAudio or the destructor stops it. Handles stay null or zero until created, so the
 * destructor can clean up after a partly failed Open.
 */
#include "window/window.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>

namespace folio::window {

// The audio callback receives a pointer to this struct, so it must not move while a device is
// open. The two started flags match each successful subsystem start with one quit.
struct Window::Sdl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0, textureHeight = 0;
    SDL_AudioDeviceID audio = 0;
    std::function<void(float*, int)> fill;
    int channels = 2;
    bool videoStarted = false;
    bool audioStarted = false;
};

int KeyF(int n) {
    // SDL numbers F1 to F12 in a row, so n must be 1 to 12: KeyF(12) is SDLK_F1 + 11.
    return SDLK_F1 + (n - 1);
}
int KeyEscape() {
    return SDLK_ESCAPE;
}

Window::Window() : sdl(std::make_unique<Sdl>()) {}

Window::~Window() {
    // Audio closes first because its callback reads this struct. The texture goes before its
    // renderer, the renderer before its window, and the subsystems last.
    if (sdl->audio)
        SDL_CloseAudioDevice(sdl->audio);
    if (sdl->texture)
        SDL_DestroyTexture(sdl->texture);
    if (sdl->renderer)
        SDL_DestroyRenderer(sdl->renderer);
    if (sdl->window)
        SDL_DestroyWindow(sdl->window);
    if (sdl->audioStarted)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (sdl->videoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// On failure, what was already created stays in place for the destructor to release.
bool Window::Open(const std::string& title, int w, int h, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    sdl->videoStarted = true;
    // With no reachable display SDL falls back to a driver that shows nothing; a window nobody
    // can see is an error unless that driver was asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    // An empty SDL_VIDEODRIVER counts as not asking for a driver.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (driver && (!asked || !*asked) &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        const char* display = std::getenv("DISPLAY");
        error = std::string("cannot open the display ") + (display ? display : "") +
                " (SDL found only its " + driver + " driver)";
        return false;
    }
    sdl->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                   h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (!sdl->window) {
        error = SDL_GetError();
        return false;
    }
    // A software renderer presents exactly the pixels given, on any X server. Its window surface
    // must not be backed by GL: that context would share the thread with the frame renderer's
    // own, and the window stays black.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    sdl->renderer = SDL_CreateRenderer(sdl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!sdl->renderer) {
        error = SDL_GetError();
        return false;
    }
    SDL_GetWindowSize(sdl->window, &width, &height);
    return true;
}

// Falls back to 60 when the display reports no rate, so the result is above zero and a caller can
// divide by it.
int Window::RefreshRate() const {
    SDL_DisplayMode mode{};
    if (sdl->window && SDL_GetWindowDisplayMode(sdl->window, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60;
}

void Window::SetTitle(const std::string& title) {
    SDL_SetWindowTitle(sdl->window, title.c_str());
}

void Window::Present(const uint8_t* rgba, int w, int h) {
    // The texture is kept between frames and made again when the picture size changes. If creation
    // fails the frame is skipped, and the next call tries again.
    if (!sdl->texture || sdl->textureWidth != w || sdl->textureHeight != h) {
        if (sdl->texture)
            SDL_DestroyTexture(sdl->texture);
        sdl->texture = SDL_CreateTexture(sdl->renderer, SDL_PIXELFORMAT_ABGR8888,
                                         SDL_TEXTUREACCESS_STREAMING, w, h);
        sdl->textureWidth = w;
        sdl->textureHeight = h;
    }
    if (!sdl->texture)
        return;
    // The pitch is in bytes: a row of 1280 pixels takes 5120. The copy below has no rectangles, so
    // the picture is stretched over the whole window.
    SDL_UpdateTexture(sdl->texture, nullptr, rgba, w * 4);
    SDL_RenderClear(sdl->renderer);
    SDL_RenderCopy(sdl->renderer, sdl->texture, nullptr, nullptr);
    SDL_RenderPresent(sdl->renderer);
}

void Window::WaitForEvent(double seconds) {
    SDL_WaitEventTimeout(nullptr, static_cast<int>(seconds * 1000)); // leaves the event queued
}

bool Window::Poll(InputEvent& e) {
    SDL_Event ev;
    // Events of no interest leave the switch and the loop takes the next one, so false means that
    // the queue is empty.
    while (SDL_PollEvent(&ev)) {
        e = InputEvent{};
        switch (ev.type) {
        case SDL_QUIT:
            e.kind = InputEvent::Quit;
            return true;
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) {
                e.kind = InputEvent::Exposed;
                return true;
            }
            if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                // The stored size is refreshed here because finger positions are scaled by it.
                SDL_GetWindowSize(sdl->window, &width, &height);
                e.kind = InputEvent::Resized;
                e.width = width;
                e.height = height;
                return true;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL also reports a touch as a mouse click; accepting both would press twice.
            if (ev.button.button != SDL_BUTTON_LEFT || ev.button.which == SDL_TOUCH_MOUSEID)
                break; // touches come as finger events
            e.kind =
                ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::PointerDown : InputEvent::PointerUp;
            e.x = static_cast<float>(ev.button.x);
            e.y = static_cast<float>(ev.button.y);
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
            e.kind = ev.type == SDL_FINGERDOWN ? InputEvent::PointerDown : InputEvent::PointerUp;
            // Finger positions run from 0 to 1 across the window: 0.5 at a width of 1280 is pixel
            // 640.
            e.x = ev.tfinger.x * static_cast<float>(width);
            e.y = ev.tfinger.y * static_cast<float>(height);
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            e.kind = ev.type == SDL_KEYDOWN ? InputEvent::KeyDown : InputEvent::KeyUp;
            e.key = ev.key.keysym.sym;
            e.shift = (ev.key.keysym.mod & KMOD_SHIFT) != 0;
            e.repeat = ev.key.repeat != 0;
            return true;
        default:
            break;
        }
    }
    return false;
}

namespace {

// Called on SDL's audio thread. It converts bytes to frames: 8192 bytes of float stereo are 8192 /
// 4 / 2 = 1024 frames.
void PullAudio(void* user, Uint8* stream, int bytes) {
    auto* s = static_cast<Window::Sdl*>(user);
    int frames = bytes / static_cast<int>(sizeof(float)) / s->channels;
    s->fill(reinterpret_cast<float*>(stream), frames);
}

} // namespace

// SDL does not run the callback once the device is closed, so the caller may then release what
// `fill` uses. Zeroing the id keeps the destructor from closing it again.
void Window::CloseAudio() {
    if (sdl->audio)
        SDL_CloseAudioDevice(sdl->audio);
    sdl->audio = 0;
}

bool Window::OpenAudio(int rate, int channels, std::function<void(float*, int)> fill,
                       std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    sdl->audioStarted = true;
    // Stored before the device opens, since the callback reads both from another thread.
    sdl->fill = std::move(fill);
    sdl->channels = channels;
    SDL_AudioSpec want{}, have{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = 1024;
    want.callback = PullAudio;
    want.userdata = sdl.get();
    // The final 0 allows no format changes, so SDL converts if the hardware differs and the
    // callback still gets the requested rate, channels and floats.
    sdl->audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!sdl->audio) {
        error = SDL_GetError();
        return false;
    }
    // A device opens paused; this starts the callbacks.
    SDL_PauseAudioDevice(sdl->audio, 0);
    return true;
}

} // namespace folio::window
