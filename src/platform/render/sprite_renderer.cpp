/*
 * Turns an entity's transform into one sprite command. prepare stores the world-space centre, size
 * and angle in members and emit maps them through a camera's view, so one prepare can serve
 * several cameras.
 */
#include "platform/render/sprite_renderer.h"

#include <cmath>

#include "platform/engine/entity.h"

namespace render {

bool SpriteRenderer::prepare(Bounds& out) {
    if (sprite.empty() || color.a <= 0) {
        return false;
    }
    const engine::Entity& e = entity();
    const engine::Vec3 p = e.position();
    const engine::Vec3 s = e.lossyScale();
    cx_ = p.x;
    cy_ = p.y;
    // The absolute value means a negative scale does not mirror the picture: size 2 at scale -3
    // gives width 6.
    w_ = std::fabs(size.x * s.x);
    h_ = std::fabs(size.y * s.y);
    angle_ = e.rotation().zDegrees() * engine::kDegToRad;
    // The circle through the corners bounds every rotation.
    const float r = 0.5f * std::sqrt(w_ * w_ + h_ * h_);
    out = {cx_ - r, cy_ - r, cx_ + r, cy_ + r};
    return w_ > 0 && h_ > 0;
}

void SpriteRenderer::emit(const View& view, Pass& out) const {
    SpriteCmd c;
    c.sprite = sprite;
    c.cx = view.toX(cx_);
    c.cy = view.toY(cy_);
    c.w = w_ * view.pixelsPerUnit;
    c.h = h_ * view.pixelsPerUnit;
    c.rotation = -angle_; // counter-clockwise in the world is clockwise-negative on screen
    c.tint = color;
    out.add(std::move(c));
}

} // namespace render
