/*
 * Computes a widget's rectangle from its ancestors and keeps it registered with the UI system from
 * awake to onDestroy. placement recurses to the root first, then each level hands its rectangle,
 * scale and canvas down to the child. Nothing is cached, so a changed anchor or size shows at the
 * next call.
 */
#include "platform/ui/widget.h"

#include "platform/engine/engine.h"
#include "platform/ui/ui_system.h"

namespace ui {
namespace {
std::uint64_t gWidgetSeq = 0;
} // namespace

Widget::Widget() : seq_(++gWidgetSeq) {}

void Widget::awake() {
    UiSystem::of(engine()).add(*this);
}

void Widget::onDestroy() {
    if (UiSystem* ui = UiSystem::find(engine())) {
        ui->remove(*this);
    }
}

Widget* Widget::parentWidget() const {
    for (const engine::Entity* e = entity().parent(); e; e = e->parent()) {
        if (Widget* w = e->getComponent<Widget>()) {
            return w;
        }
    }
    return nullptr;
}

bool Widget::layoutChild(const Widget&, const Placement&, Rect&) const {
    return false;
}

// For example, with a parent 400 wide at x 0, anchors and pivot at 0.5, sizeDelta 100,
// anchoredPosition 10 and s 2: x0 and x1 are 200, w is 200, px is 220 and the left edge lands at
// 120.
Rect Widget::placeIn(const Rect& parent, float s) const {
    const float x0 = parent.x + parent.width * anchorMin.x;
    const float y0 = parent.y + parent.height * anchorMin.y;
    const float x1 = parent.x + parent.width * anchorMax.x;
    const float y1 = parent.y + parent.height * anchorMax.y;
    const float w = (x1 - x0) + sizeDelta.x * s;
    const float h = (y1 - y0) + sizeDelta.y * s;
    // The pivot sits at the same fraction of the anchor rectangle, moved by anchoredPosition.
    const float px = x0 + (x1 - x0) * pivot.x + anchoredPosition.x * s;
    const float py = y0 + (y1 - y0) * pivot.y + anchoredPosition.y * s;
    return {px - w * pivot.x, py - h * pivot.y, w, h};
}

Widget::Placement Widget::placement() const {
    const Widget* parent = parentWidget();
    if (!parent) {
        // Reached only without a parent widget; a canvas nested under another widget is placed
        // like an ordinary child.
        if (const auto* canvas = dynamic_cast<const Canvas*>(this)) {
            return canvas->rootPlacement();
        }
        const Rect screen{0, 0, static_cast<float>(engine().screenWidth()),
                          static_cast<float>(engine().screenHeight())};
        return {placeIn(screen, 1), 1, nullptr};
    }
    const Placement up = parent->placement();
    Placement out{{}, up.scale, up.canvas};
    if (!parent->layoutChild(*this, up, out.rect)) {
        out.rect = placeIn(up.rect, up.scale);
    }
    return out;
}

} // namespace ui
