// A subsystem of the engine (physics, UI, network service, renderer) that takes part in the
// frame at fixed points. The engine owns its systems and calls them in the order they were
// added; each hook is one documented slot of the frame (see the frame contract in frame.cpp).
#pragma once

namespace engine {

class Engine;

class EngineSystem {
public:
    virtual ~EngineSystem() = default;

    // Frame start: network events and remote calls.
    virtual void deliverEvents() {}
    // One fixed physics step, after the components' physics-step hooks: move, collide, report.
    virtual void physicsStep(float /*dt*/) {}
    // After the per-frame steps: pointer events to the UI.
    virtual void dispatchPointerEvents() {}
    // After the late steps.
    virtual void draw() {}
    // Last: after the frame's destructions have taken effect, before a requested scene load.
    virtual void endFrame() {}
    // The scene is about to be unloaded (every entity will be destroyed).
    virtual void sceneUnloading() {}
};

} // namespace engine
