// Timed routines: C++20 coroutines stepped by the world in phase 4 of a frame.
//   TimedRoutine SubUpdate() { co_await WaitFrame(); co_await WaitSeconds(1.0); co_return; }
// The routine object owns its coroutine until StartRoutine hands it to the world; the component
// keeps the returned RoutineHandle, a small value that stays "set" until the owner clears it.
#pragma once

#include "platform/compat/coroutine.h"

#include <concepts>
#include <cstdint>
#include <exception>
#include <utility>

namespace folio {

class Component;
class RoutineScheduler;

struct RoutineHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
    void Reset() { *this = {}; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

class [[nodiscard]] TimedRoutine {
public:
    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        Component* owner = nullptr;
        RoutineHandle handle;
        int64_t dueFrame = 0;
        double dueTime = 0;
        bool running = false;
        bool stopRequested = false;
        std::exception_ptr error;

        TimedRoutine get_return_object() {
            return TimedRoutine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    TimedRoutine(TimedRoutine&& o) noexcept : coroutine(std::exchange(o.coroutine, {})) {}
    TimedRoutine& operator=(TimedRoutine&& o) noexcept {
        if (this != &o) {
            if (coroutine)
                coroutine.destroy();
            coroutine = std::exchange(o.coroutine, {});
        }
        return *this;
    }
    TimedRoutine(const TimedRoutine&) = delete;
    ~TimedRoutine() {
        if (coroutine)
            coroutine.destroy();
    }
    Handle Release() { return std::exchange(coroutine, {}); }

private:
    explicit TimedRoutine(Handle h) : coroutine(h) {}
    Handle coroutine;
};

// Resumes in phase 4 of the next frame.
struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(TimedRoutine::Handle h) const;
    void await_resume() const noexcept {}
};

// A duration held in a float counts as its shortest decimal form: 0.1f is 0.1 s, not
// 0.100000001 s, so a wait ends in the frame its written value names.
double DecimalSeconds(float seconds);

// Resumes in phase 4 of the first later frame whose time is at least now + seconds.
struct WaitSeconds {
    explicit WaitSeconds(double s) : seconds(s) {}
    explicit WaitSeconds(float s) : seconds(DecimalSeconds(s)) {}
    template <std::integral I> explicit WaitSeconds(I s) : seconds(static_cast<double>(s)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(TimedRoutine::Handle h) const;
    void await_resume() const noexcept {}
    double seconds;
};

} // namespace folio
