// A picture in the world: a sprite of the art module, `size` world units, centred on the
// entity, scaled by its world scale and turned by its rotation about z, tinted by `color`.
#pragma once

#include <string>

#include "platform/engine/math.h"
#include "platform/render/color.h"
#include "platform/render/renderer.h"

namespace render {

class SpriteRenderer final : public Renderer {
public:
    std::string sprite; // empty: draws nothing
    Color color;
    engine::Vec2 size{1, 1}; // world units before the entity's scale

    bool prepare(Bounds& out) override;
    void emit(const View& view, Pass& out) const override;

private:
    // World state computed by prepare.
    float cx_ = 0, cy_ = 0, w_ = 0, h_ = 0, angle_ = 0;
};

} // namespace render
