/*
 * Creates entities carrying one widget each and returns them for the caller to adjust further.
 * Apart from canvas, the builders all position their widget through placeWidget, so a Place means
 * the same everywhere. Groups and labels are set to ignore presses, while panels and buttons keep
 * their component's own setting.
 */
#include "content/game/ui_build.h"

#include "platform/engine/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/widget.h"

namespace ui_build {
namespace {

// Both anchors get the same point, so sizeDelta is the widget's actual size and does not grow with
// the parent.
void placeWidget(ui::Widget& w, const Place& p) {
    w.anchorMin = p.anchor;
    w.anchorMax = p.anchor;
    w.pivot = p.pivot;
    w.anchoredPosition = p.offset;
    w.sizeDelta = p.size;
}

} // namespace

engine::Entity* canvas(engine::Engine& e, const std::string& name, int sortOrder) {
    engine::Entity* root = e.createEntity(name);
    auto* c = root->addComponent<ui::Canvas>();
    c->sortOrder = sortOrder;
    return root;
}

engine::Entity* group(engine::Engine& e, engine::Entity* parent, const std::string& name,
                      Place place) {
    engine::Entity* g = e.createEntity(name, parent);
    auto* w = g->addComponent<ui::Widget>();
    placeWidget(*w, place);
    // Keeps a large group from taking presses meant for widgets behind it.
    w->raycastTarget = false;
    return g;
}

engine::Entity* fill(engine::Engine& e, engine::Entity* parent, const std::string& name) {
    // The default Place would give 100 x 30; the spread anchors and zero sizeDelta below override
    // that, so they must come after this call.
    engine::Entity* g = group(e, parent, name, {});
    auto* w = g->getComponent<ui::Widget>();
    w->anchorMin = {0, 0};
    w->anchorMax = {1, 1};
    w->sizeDelta = {0, 0};
    return g;
}

ui::Label* label(engine::Engine& e, engine::Entity* parent, const std::string& name,
                 const std::string& text, Place place, float fontSize, render::Color color,
                 render::TextAlign align) {
    auto* l = e.createEntity(name, parent)->addComponent<ui::Label>();
    placeWidget(*l, place);
    l->text = text;
    l->fontSize = fontSize;
    l->color = color;
    l->alignment = align;
    l->raycastTarget = false;
    return l;
}

// A purely decorative panel needs raycastTarget switched off by the caller, as iconButton does for
// its icon.
ui::Image* panel(engine::Engine& e, engine::Entity* parent, const std::string& name, Place place,
                 render::Color color, const std::string& sprite) {
    auto* img = e.createEntity(name, parent)->addComponent<ui::Image>();
    placeWidget(*img, place);
    img->sprite = sprite;
    img->color = color;
    return img;
}

ui::Button* button(engine::Engine& e, engine::Entity* parent, const std::string& name,
                   const std::string& caption, Place place, float fontSize,
                   const std::string& sprite) {
    engine::Entity* be = e.createEntity(name, parent);
    auto* b = be->addComponent<ui::Button>();
    placeWidget(*b, place);
    b->sprite = sprite;
    // An empty caption creates no label child, so code that looks one up on the button must have
    // passed a text.
    if (!caption.empty()) {
        label(e, be, name + "_label", caption, {.anchor = {0.5f, 0.5f}, .size = place.size},
              fontSize);
    }
    return b;
}

} // namespace ui_build
