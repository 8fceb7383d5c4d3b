/*
 * Runs a component's enable and disable hooks when its flag changes, and passes its timed calls
 * and routines to the engine's scheduler. Methods named by text are first looked up in the class's
 * table, so what gets scheduled or called is an entry, not a name; asking about or cancelling a
 * call skips that lookup.
 */
#include "platform/engine/component.h"

#include <cassert>
#include <string>

#include "platform/engine/engine_impl.h"
#include "platform/engine/log.h"

namespace engine {

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    // Before awake, after destruction or under an inactive entity only the flag changes here.
    if (!awoken_ || destroyed_ || !entity_->activeInHierarchy()) {
        return;
    }
    if (enabled && !enabledCalled_) {
        // Set before the hook, so an onEnable that disables its own component gets its onDisable
        // at once, nested inside.
        enabledCalled_ = true;
        onEnable();
    } else if (!enabled && enabledCalled_) {
        enabledCalled_ = false;
        onDisable();
    }
}

const MethodTable& Component::methodTable() const {
    static const MethodTable empty;
    return empty;
}

namespace {

const MethodEntry* lookup(const Component& c, std::string_view method) {
    const MethodEntry* entry = c.methodTable().find(method);
    if (!entry) {
        logError("engine: unknown method \"" + std::string(method) + "\" on " + c.entity().name());
        // Stops a debug build; with NDEBUG the null goes back and the callers do nothing,
        // callMethod returning false.
        assert(!"method is not in the component's method table");
    }
    return entry;
}

} // namespace

void Component::invoke(std::string_view method, float delay) {
    if (const MethodEntry* entry = lookup(*this, method)) {
        engine().impl().schedule(*this, *entry, delay, 0, false);
    }
}

void Component::invokeRepeating(std::string_view method, float delay, float period) {
    if (const MethodEntry* entry = lookup(*this, method)) {
        engine().impl().schedule(*this, *entry, delay, period, true);
    }
}

bool Component::isInvoking(std::string_view method) const {
    return engine().impl().scheduler.isScheduled(*this, method);
}

void Component::cancelInvoke(std::string_view method) {
    engine().impl().scheduler.cancel(*this, method);
}

void Component::cancelInvoke() {
    engine().impl().scheduler.cancel(*this, {});
}

void Component::startRoutine(Routine routine) {
    Engine::Scope scope(engine());
    engine().impl().scheduler.startRoutine(*this, std::move(routine));
}

void Component::stopAllRoutines() {
    engine().impl().scheduler.stopRoutines(*this);
}

bool Component::callMethod(std::string_view method, std::optional<int> argument) {
    const MethodEntry* entry = lookup(*this, method);
    if (!entry) {
        return false;
    }
    // Runs at once, with no look at the enabled flag.
    entry->call(*this, argument);
    return true;
}

} // namespace engine
