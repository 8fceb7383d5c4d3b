// Watches components come and go, for tools that count what happens in a game without the
// game knowing (the headless tool's match counters). Observers are called on the engine's
// thread, inside the frame slot where the event happens; they must not create or destroy
// anything. The engine does not own them: remove one before it dies.
#pragma once

namespace engine {

class Component;

class ComponentObserver {
public:
    virtual ~ComponentObserver() = default;
    // Right after the component's start hook.
    virtual void started(Component& /*component*/) {}
    // Right before the component's destroy hook; `sceneUnloading` is true when it goes with
    // the whole scene.
    virtual void destroying(Component& /*component*/, bool /*sceneUnloading*/) {}
};

} // namespace engine
