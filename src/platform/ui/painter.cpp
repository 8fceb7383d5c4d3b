/*
 * Walks a canvas tree drawing each entity before its children, so children land on top, and later
 * draws the overlays that widgets deferred on the way.
 */
#include "platform/ui/painter.h"

#include "platform/engine/entity.h"

namespace ui {

void Painter::paintTree(const engine::Entity& root) {
    const engine::Vec2 saved = offset_;
    // A widget's offset moves its own picture, its entity's other widgets and its subtree.
    for (const auto& c : root.components()) {
        const auto* w = dynamic_cast<const Widget*>(c.get());
        if (w && w->enabled() && !w->destroyed()) {
            const engine::Vec2 o = w->contentOffset();
            if (o.x != 0 || o.y != 0) {
                const float s = w->scaleFactor();
                // Content offsets point up while pass y points down, hence the minus: a button's
                // -2 moves the picture 2 pixels down at scale 1.
                offset_ += {pixels(o.x * s), -pixels(o.y * s)};
            }
        }
    }
    for (const auto& c : root.components()) {
        const auto* w = dynamic_cast<const Widget*>(c.get());
        if (w && w->enabled() && !w->destroyed()) {
            w->draw(*this);
        }
    }
    for (const engine::Entity* child : root.children()) {
        if (child->activeSelf()) {
            paintTree(*child);
        }
    }
    // Restored so that the offset does not leak to the entity's siblings.
    offset_ = saved;
}

void Painter::paintOverlays() {
    const Mapping saved = map_;
    const engine::Vec2 savedOffset = offset_;
    offset_ = {};
    std::vector<Overlay> list;
    // Emptied first, so an overlay deferred during this loop waits for the next call instead of
    // changing the list being iterated.
    list.swap(overlays_);
    for (const Overlay& o : list) {
        map_ = o.map;
        o.widget->drawOverlay(*this);
    }
    map_ = saved;
    offset_ = savedOffset;
}

} // namespace ui
