/*
 * Recomputes the widget's width from its parent's current width on every update.
 */
#include "hud/fit_width.h"

#include <algorithm>

#include "platform/ui/widget.h"

void FitWidth::update() {
    auto* self = getComponent<ui::Widget>();
    const ui::Widget* parent = self ? self->parentWidget() : nullptr;
    if (!self || !parent) {
        return;
    }
    const float scale = parent->scaleFactor();
    if (scale <= 0) {
        return;
    }
    // Screen pixels over the scale give reference pixels: 720 at scale 2 with margin 8 leave 344.
    const float room = parent->screenRect().width / scale - 2 * margin;
    self->sizeDelta.x = std::max(0.0f, std::min(maxWidth, room));
}
