// The engine's registry of cameras and world renderers, kept in creation order so that the
// draw list builder needs no scene walk and no type tests. Made on first use by a camera or a
// renderer (their awake) and owned by the engine as a subsystem; entries are removed by the
// components' destroy hooks, before the objects are freed. A removed renderer leaves a hole
// that is squeezed out by the next read of the list (or once holes make up half of it), so
// that a burst of destructions costs time in proportion to its size.
#pragma once

#include <cstdint>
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
    const std::vector<Renderer*>& renderers() const;
    const std::vector<Camera*>& cameras() const { return cameras_; }

    void add(Renderer& r);
    void remove(Renderer& r);
    void add(Camera& c);
    void remove(Camera& c);

private:
    void compact() const;

    // Sorted by creation number; a removed renderer leaves nullptr and keeps its number in
    // seqs_, so that the list stays searchable.
    mutable std::vector<Renderer*> renderers_;
    mutable std::vector<std::uint64_t> seqs_;
    mutable std::size_t holes_ = 0;
    std::vector<Camera*> cameras_;
};

} // namespace render
