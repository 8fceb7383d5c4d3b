// The common base of everything that draws in the world (sprites, lines, particles): its draw
// order and its place in the engine's render registry. The draw list builder asks every active
// renderer once per built list to prepare (compute its world-space state and bounds), then
// asks it to emit commands for each camera that sees those bounds. Renderers with the same
// order draw in creation order.
#pragma once

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/render/draw_list.h"

namespace render {

// An axis-aligned world rectangle.
struct Bounds {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool overlaps(const Bounds& o) const {
        return minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY;
    }
};

// How one camera maps world points to the pixels of its pass (top-left origin, y down).
struct View {
    float centerX = 0, centerY = 0; // the world point at the viewport's centre
    float pixelsPerUnit = 1;
    float originX = 0, originY = 0; // where that point lies in the pass, pixels
    Bounds seen;                    // the world rectangle inside the viewport
    std::uint32_t cullingMask = 0xFFFFFFFFu;

    float toX(float x) const { return originX + (x - centerX) * pixelsPerUnit; }
    float toY(float y) const { return originY - (y - centerY) * pixelsPerUnit; }
};

// A process-wide creation counter: later components get larger numbers.
std::uint64_t nextCreationSeq();

class Renderer : public engine::Component {
public:
    int order = 0; // lower draws first

    std::uint64_t creationSeq() const { return seq_; }

    // Computes the world-space state used by emit and its bounds; false when nothing would be
    // drawn now (no sprite, fewer than two points, no live particle...).
    virtual bool prepare(Bounds& out) = 0;
    // Appends the commands of this renderer as seen through `view`; runs after prepare.
    virtual void emit(const View& view, Pass& out) const = 0;

    // Registration; subclasses that override these must call them.
    void awake() override;
    void onDestroy() override;

protected:
    Renderer() : seq_(nextCreationSeq()) {}

private:
    std::uint64_t seq_;
};

} // namespace render
