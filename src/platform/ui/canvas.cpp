/*
 * Gives a canvas its root rectangle and scale, in world units for a world-space canvas and in
 * screen pixels otherwise.
 */
#include "platform/ui/widget.h"

#include <cmath>

#include "platform/engine/engine.h"

namespace ui {

Widget::Placement Canvas::rootPlacement() const {
    if (renderMode == RenderMode::WorldSpace) {
        const float s = std::fabs(entity().lossyScale().x);
        const engine::Vec2 size = sizeDelta * s;
        const engine::Vec3 at = entity().position();
        return {{at.x - size.x * pivot.x, at.y - size.y * pivot.y, size.x, size.y}, s, this};
    }
    const auto w = static_cast<float>(engine().screenWidth());
    const auto h = static_cast<float>(engine().screenHeight());
    float scale = 1;
    if (referenceResolution.x > 0 && referenceResolution.y > 0) {
        const float logW = std::log2(w / referenceResolution.x);
        const float logH = std::log2(h / referenceResolution.y);
        // Blending logarithms makes opposite ratios cancel: a width ratio of 2 and a height ratio
        // of 0.5 with a match of 0.5 give scale 1, where a plain average would give 1.25.
        scale = std::exp2(logW + (logH - logW) * matchWidthOrHeight);
    }
    return {{0, 0, w, h}, scale, this};
}

} // namespace ui
