// The engine's registry of cameras and world renderers, kept in creation order so that the
// draw list builder needs no scene walk and no type tests. Made on first use by a camera or a
// renderer (their awake) and owned by the engine as a subsystem; entries are removed by the
// components' destroy hooks, before the objects are freed.
#pragma once

#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/system.h"

namespace render {

class Camera;
class Renderer;

class RenderWorld : public engine::EngineSystem {
public:
    static RenderWorld& of(engine::Engine& e);
    static RenderWorld* find(const engine::Engine& e) { return e.system<RenderWorld>(); }

    // Every awake, not yet destroyed renderer and camera, in creation order (active or not).
    const std::vector<Renderer*>& renderers() const { return renderers_; }
    const std::vector<Camera*>& cameras() const { return cameras_; }

    void add(Renderer& r);
    void remove(Renderer& r);
    void add(Camera& c);
    void remove(Camera& c);

private:
    std::vector<Renderer*> renderers_;
    std::vector<Camera*> cameras_;
};

} // namespace render
