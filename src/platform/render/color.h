// Colours of the render model: render::Color (from the draw list) and the few operations on it
// that renderers and widgets share.
#pragma once

#include <algorithm>

#include "platform/render/draw_list.h"

namespace render {

// Component-wise blend from a to b; t is clamped to [0, 1].
inline Color lerp(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// The same colour with red, green and blue multiplied by `factor` (alpha kept).
inline Color shaded(Color c, float factor) {
    return {c.r * factor, c.g * factor, c.b * factor, c.a};
}

inline Color withAlpha(Color c, float alpha) {
    return {c.r, c.g, c.b, alpha};
}

} // namespace render
