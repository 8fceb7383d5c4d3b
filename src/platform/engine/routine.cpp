/*
 * Records in a coroutine's promise what it waits for, so that the holder of its handle can tell
 * when to resume it, and keeps each Routine the sole owner of its handle.
 */
#include "platform/engine/routine.h"

#include <cstdlib>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
    logError("engine: a routine threw; the game throws nothing of its own");
    std::abort();
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) {
            handle_.destroy();
        }
        handle_ = o.handle_;
        o.handle_ = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    // A finished coroutine stays suspended at its end and does not free itself; after release()
    // the handle is null and the new holder must destroy it.
    if (handle_) {
        handle_.destroy();
    }
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = WaitKind::Seconds;
    // At game time 10.5, a wait of 2 stores 12.5.
    p.until = Engine::current().time().time + seconds;
}

void WaitFrame::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = WaitKind::Frame;
    p.frame = Engine::current().time().frameCount + 1;
}

void WaitUntil::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = WaitKind::Until;
    p.ready = ready;
}

} // namespace engine
