/*
 * Edits the points of a polyline, bounds them in world units and turns them into a single LineCmd
 * in target pixels.
 */
#include "platform/render/line_renderer.h"

#include <algorithm>

namespace render {

void LineRenderer::setPosition(int index, engine::Vec3 p) {
    if (index >= 0 && index < positionCount()) {
        points[static_cast<std::size_t>(index)] = p;
    }
}

void LineRenderer::setPositionCount(int n) {
    // A negative count empties the line; shrinking drops points from the end.
    points.resize(static_cast<std::size_t>(std::max(0, n)));
}

bool LineRenderer::prepare(Bounds& out) {
    // Also guards the read of points[0] below.
    if (points.size() < 2 || color.a <= 0 || width <= 0) {
        return false;
    }
    Bounds b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const engine::Vec3& p : points) {
        b.minX = std::min(b.minX, p.x);
        b.minY = std::min(b.minY, p.y);
        b.maxX = std::max(b.maxX, p.x);
        b.maxY = std::max(b.maxY, p.y);
    }
    // Half the width lies on either side of the centre line: width 0.1 widens the bounds by 0.05
    // all round.
    const float pad = width / 2;
    out = {b.minX - pad, b.minY - pad, b.maxX + pad, b.maxY + pad};
    return true;
}

void LineRenderer::emit(const View& view, Pass& out) const {
    LineCmd c;
    c.points.reserve(points.size() * 2);
    for (const engine::Vec3& p : points) {
        c.points.push_back(view.toX(p.x));
        c.points.push_back(view.toY(p.y));
    }
    c.width = width * view.pixelsPerUnit;
    c.color = color;
    out.add(std::move(c));
}

} // namespace render
