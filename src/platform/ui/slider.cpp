/*
 * Turns a pointer's x inside the slider's rectangle into a value and paints the track, fill and
 * handle from it. Press and drag share one path, setFromPointer to setValue, which clamps, so
 * dragging past either end holds the value at 0 or 1.
 */
#include "platform/ui/slider.h"

#include <algorithm>

#include "platform/ui/painter.h"

namespace ui {

void Slider::setValue(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    if (v == value) {
        return;
    }
    value = v;
    // Iterates over a copy, because a listener that calls addListener could reallocate listeners_
    // in the middle of the loop.
    const std::vector<std::function<void(float)>> now = listeners_;
    for (const auto& f : now) {
        f(value);
    }
}

void Slider::setFromPointer(engine::Vec2 screen) {
    if (!interactable) {
        return;
    }
    const Rect r = screenRect();
    // A rectangle of zero width would divide by zero here, so the value stays as it is.
    if (r.width > 0) {
        setValue((screen.x - r.x) / r.width);
    }
}

void Slider::onPointerDown(const PointerEventData& e) {
    setFromPointer(e.position);
}

void Slider::onDrag(const PointerEventData& e) {
    setFromPointer(e.position);
}

void Slider::draw(Painter& p) const {
    const PixelRect r = p.toPixels(screenRect());
    // Clamped again because value can be written directly, without setValue.
    const float v = std::clamp(value, 0.0f, 1.0f);
    const float trackH = r.h * 0.4f;
    const float trackY = r.y + (r.h - trackH) / 2;
    p.pass().add(render::RectCmd{r.x, trackY, r.w, trackH, trackColor, trackH / 2, 0});
    if (v > 0) {
        p.pass().add(render::RectCmd{r.x, trackY, r.w * v, trackH, fillColor, trackH / 2, 0});
    }
    const float knob = r.h;
    p.pass().add(
        render::RectCmd{r.x + r.w * v - knob / 2, r.y, knob, knob, handleColor, knob / 2, 0});
}

} // namespace ui
