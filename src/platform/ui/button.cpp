/*
 * Tracks which pointers hold the button, runs the listeners on a release over it, and draws it. A
 * press records the pointer's id and its release removes it and may click, while held reads the
 * same list to drive both the darker tint and the drop from contentOffset.
 */
#include "platform/ui/button.h"

#include <algorithm>

#include "platform/ui/painter.h"

namespace ui {

void Button::click() {
    // Loops over a copy, so a listener may add or remove listeners without invalidating the
    // iteration.
    const std::vector<std::function<void()>> now = listeners_;
    for (const auto& f : now) {
        f();
    }
}

bool Button::held() const {
    return interactable && !pointers_.empty() && isActiveAndEnabled();
}

void Button::onPointerDown(const PointerEventData& e) {
    if (!interactable) {
        return;
    }
    if (std::find(pointers_.begin(), pointers_.end(), e.pointerId) == pointers_.end()) {
        pointers_.push_back(e.pointerId);
    }
}

void Button::onPointerUp(const PointerEventData& e) {
    auto it = std::find(pointers_.begin(), pointers_.end(), e.pointerId);
    if (it == pointers_.end()) {
        return;
    }
    // Erased before the click, so listeners already see this pointer as released, and erased even
    // if the button has stopped being interactable meanwhile.
    pointers_.erase(it);
    if (interactable && e.overPressed) {
        click();
    }
}

engine::Vec2 Button::contentOffset() const {
    return held() ? engine::Vec2{0, -kPressedDrop} : engine::Vec2{};
}

void Button::draw(Painter& p) const {
    const bool down = held();
    render::Color tint = color;
    if (!interactable) {
        tint = render::withAlpha(render::shaded(tint, 0.8f), tint.a * 0.5f);
    } else if (down) {
        tint = render::shaded(tint, kPressedShade);
    }
    if (tint.a <= 0) {
        return;
    }
    const PixelRect r = p.toPixels(screenRect());
    render::SpriteCmd c;
    c.sprite = down && !pressedSprite.empty() ? pressedSprite : sprite;
    c.cx = r.x + r.w / 2;
    c.cy = r.y + r.h / 2;
    c.w = r.w;
    c.h = r.h;
    c.tint = tint;
    if (c.sprite.empty() || c.sprite == "white") {
        p.pass().add(render::RectCmd{r.x, r.y, r.w, r.h, tint, 0, 0});
        return;
    }
    p.pass().add(std::move(c));
}

} // namespace ui
