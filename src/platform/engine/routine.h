// Resumable routines: a member function returning Routine may `co_await` a wait; the engine
// resumes it in the frame's "scheduled calls and routines" slot once the wait is over. A
// routine runs synchronously up to its first wait when it is started, and ends with the
// component that started it. Nothing here blocks: on the web build there are no threads.
#pragma once

#include <functional>

#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
} // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
} // namespace engine::coro
#endif

namespace engine {

enum class WaitKind { None, Seconds, Frame, Until };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0;            // game time, for Seconds
        long long frame = 0;         // frame count to pass, for Frame
        std::function<bool()> ready; // for Until

        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // Hands the coroutine over to whoever runs it.
    Handle release() {
        Handle h = handle_;
        handle_ = nullptr;
        return h;
    }

private:
    Handle handle_ = nullptr;
};

// co_await WaitSeconds{2}: resumes on the first frame whose game time is at least 2 s later.
struct WaitSeconds {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// co_await WaitFrame{}: resumes in the next frame.
struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// co_await WaitUntil{pred}: resumes in the first frame slot in which pred() is true (an HTTP
// answer has arrived, for instance). pred is checked once per frame.
struct WaitUntil {
    std::function<bool()> ready;
    bool await_ready() const { return ready && ready(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

} // namespace engine
