// Internal: the world-space shapes the physics works on, and the exact tests between them.
// A box is an oriented rectangle (centre, unit x axis, half extents); its y axis is the x axis
// turned by +90 degrees. Shapes are closed sets: shapes that only touch along an edge or at a
// point overlap.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/engine/math.h"

namespace physics::detail {

using engine::Vec2;

enum class ShapeKind : std::uint8_t { Box, Circle };

struct Shape {
    ShapeKind kind = ShapeKind::Box;
    Vec2 center;
    Vec2 axis{1, 0};  // box: unit x axis in world space
    Vec2 half;        // box: half extents along axis and perp(axis)
    float radius = 0; // circle
};

struct Aabb {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

inline Vec2 perp(Vec2 v) {
    return {-v.y, v.x};
}

inline Aabb boundsOf(const Shape& s) {
    if (s.kind == ShapeKind::Circle) {
        return {s.center.x - s.radius, s.center.y - s.radius, s.center.x + s.radius,
                s.center.y + s.radius};
    }
    const float ex = std::fabs(s.axis.x) * s.half.x + std::fabs(s.axis.y) * s.half.y;
    const float ey = std::fabs(s.axis.y) * s.half.x + std::fabs(s.axis.x) * s.half.y;
    return {s.center.x - ex, s.center.y - ey, s.center.x + ex, s.center.y + ey};
}

inline bool overlapCircles(const Shape& a, const Shape& b) {
    const float r = a.radius + b.radius;
    return (a.center - b.center).lengthSquared() <= r * r;
}

// Exact: the squared distance from the circle's centre to the box's closest point.
inline bool overlapBoxCircle(const Shape& box, const Shape& circle) {
    const Vec2 d = circle.center - box.center;
    const Vec2 v = perp(box.axis);
    const float lx = engine::dot(d, box.axis);
    const float ly = engine::dot(d, v);
    const float qx = lx - std::clamp(lx, -box.half.x, box.half.x);
    const float qy = ly - std::clamp(ly, -box.half.y, box.half.y);
    return qx * qx + qy * qy <= circle.radius * circle.radius;
}

// Separating axes: the two edge normals of each box.
inline bool overlapBoxes(const Shape& a, const Shape& b) {
    const Vec2 d = b.center - a.center;
    const Vec2 av = perp(a.axis);
    const Vec2 bv = perp(b.axis);
    // |cos| and |sin| of the angle between the boxes, shared by the four axes.
    const float c = std::fabs(engine::dot(a.axis, b.axis));
    const float s = std::fabs(engine::dot(a.axis, bv));
    if (std::fabs(engine::dot(d, a.axis)) > a.half.x + b.half.x * c + b.half.y * s) {
        return false;
    }
    if (std::fabs(engine::dot(d, av)) > a.half.y + b.half.x * s + b.half.y * c) {
        return false;
    }
    if (std::fabs(engine::dot(d, b.axis)) > b.half.x + a.half.x * c + a.half.y * s) {
        return false;
    }
    return std::fabs(engine::dot(d, bv)) <= b.half.y + a.half.x * s + a.half.y * c;
}

inline bool overlap(const Shape& a, const Shape& b) {
    if (a.kind == ShapeKind::Box) {
        return b.kind == ShapeKind::Box ? overlapBoxes(a, b) : overlapBoxCircle(a, b);
    }
    return b.kind == ShapeKind::Box ? overlapBoxCircle(b, a) : overlapCircles(a, b);
}

inline bool containsPoint(const Shape& s, Vec2 p) {
    const Vec2 d = p - s.center;
    if (s.kind == ShapeKind::Circle) {
        return d.lengthSquared() <= s.radius * s.radius;
    }
    return std::fabs(engine::dot(d, s.axis)) <= s.half.x &&
           std::fabs(engine::dot(d, perp(s.axis))) <= s.half.y;
}

// The distance along a unit direction at which the ray first meets the shape, within
// [0, maxDistance]; a ray starting inside meets it at 0. Negative: no hit.
inline float rayDistance(const Shape& s, Vec2 origin, Vec2 dir, float maxDistance) {
    const Vec2 m = origin - s.center;
    if (s.kind == ShapeKind::Circle) {
        const float c = m.lengthSquared() - s.radius * s.radius;
        if (c <= 0) {
            return 0;
        }
        const float b = engine::dot(m, dir);
        if (b > 0) {
            return -1;
        }
        const float disc = b * b - c;
        if (disc < 0) {
            return -1;
        }
        const float t = -b - std::sqrt(disc);
        return t <= maxDistance ? t : -1;
    }
    const Vec2 v = perp(s.axis);
    const float o[2] = {engine::dot(m, s.axis), engine::dot(m, v)};
    const float d[2] = {engine::dot(dir, s.axis), engine::dot(dir, v)};
    const float h[2] = {s.half.x, s.half.y};
    float tMin = 0;
    float tMax = maxDistance;
    for (int i = 0; i < 2; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (std::fabs(o[i]) > h[i]) {
                return -1;
            }
            continue;
        }
        float t1 = (-h[i] - o[i]) / d[i];
        float t2 = (h[i] - o[i]) / d[i];
        if (t1 > t2) {
            std::swap(t1, t2);
        }
        tMin = std::max(tMin, t1);
        tMax = std::min(tMax, t2);
        if (tMin > tMax) {
            return -1;
        }
    }
    return tMin;
}

} // namespace physics::detail
