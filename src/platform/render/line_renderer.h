// A polyline through world points, `width` world units wide, drawn in one colour.
#pragma once

#include <vector>

#include "platform/engine/math.h"
#include "platform/render/color.h"
#include "platform/render/renderer.h"

namespace render {

class LineRenderer final : public Renderer {
public:
    std::vector<engine::Vec3> points; // world space
    float width = 0.1f;               // world units
    Color color;

    // Out-of-range indexes are ignored.
    void setPosition(int index, engine::Vec3 p);
    int positionCount() const { return static_cast<int>(points.size()); }
    // New points start at the origin.
    void setPositionCount(int n);

    bool prepare(Bounds& out) override;
    void emit(const View& view, Pass& out) const override;
};

} // namespace render
