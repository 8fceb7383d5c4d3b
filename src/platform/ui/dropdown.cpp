/*
 * Opens and closes the option list, turns presses and releases into a choice, and draws the box
 * and the rows. The open state lives in the UiSystem as its one open dropdown, which show and hide
 * change and expanded compares with this object. optionRect defines the rows for both hit-testing
 * and drawing, so the two agree. A choice runs from onPointerUp through hide to select, which
 * updates the caption before calling the listeners.
 */
#include "platform/ui/dropdown.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/ui/label.h"
#include "platform/ui/painter.h"
#include "platform/ui/ui_system.h"

namespace ui {

// Tries the cached reference, then the child subtrees in order, and makes a label only when both
// fail, so callers use the result without a null check.
Label* Dropdown::captionText() {
    if (Label* l = caption_.get()) {
        return l;
    }
    for (const engine::Entity* child : entity().children()) {
        if (auto* l = child->getComponentInChildren<Label>()) {
            caption_ = l;
            return l;
        }
    }
    engine::Entity* holder = engine().createEntity("Caption", &entity());
    holder->setLayer(entity().layer());
    auto* l = holder->addComponent<Label>();
    l->anchorMin = {0, 0};
    l->anchorMax = {1, 1};
    l->sizeDelta = {-40, 0}; // room for the arrow on the right
    l->anchoredPosition = {-10, 0};
    l->alignment = render::TextAlign::Left;
    l->fontSize = fontSize;
    l->color = textColor;
    l->raycastTarget = false;
    caption_ = l;
    return l;
}

void Dropdown::setCaption(const std::string& text) {
    captionText()->text = text;
}

void Dropdown::start() {
    Label* caption = captionText();
    // Text already in the label wins over the option, and a value outside the options leaves the
    // caption empty.
    if (caption->text.empty() && value >= 0 && value < static_cast<int>(options.size())) {
        caption->text = options[static_cast<std::size_t>(value)];
    }
}

bool Dropdown::expanded() const {
    const UiSystem* ui = UiSystem::find(engine());
    return ui && ui->openDropdown() == this && isActiveAndEnabled();
}

void Dropdown::show() {
    if (!options.empty() && isActiveAndEnabled()) {
        UiSystem::of(engine()).setOpenDropdown(this);
    }
}

void Dropdown::hide() {
    if (UiSystem* ui = UiSystem::find(engine()); ui && ui->openDropdown() == this) {
        ui->setOpenDropdown(nullptr);
    }
    // Reset even when this list is not the open one, so a half-made press on a row is forgotten.
    pressedOption_ = -1;
}

void Dropdown::onDisable() {
    hide();
}

void Dropdown::select(int index) {
    if (index < 0 || index >= static_cast<int>(options.size())) {
        return;
    }
    const bool changed = index != value;
    value = index;
    // Written even when the index is unchanged, so choosing the current option replaces a caption
    // set through setCaption.
    setCaption(options[static_cast<std::size_t>(index)]);
    if (changed) {
        const std::vector<std::function<void(Dropdown&)>> now = listeners_;
        for (const auto& f : now) {
            f(*this);
        }
    }
}

bool Dropdown::opensUp(const Rect& box) const {
    // Layout y grows upwards and box.y is the bottom edge: a box at y 100, 40 high, with 3 options
    // would reach -20, so its list opens upwards.
    return box.y - box.height * static_cast<float>(options.size()) < 0;
}

Rect Dropdown::optionRect(int index) const {
    const Rect box = screenRect();
    const auto n = static_cast<float>(options.size());
    const auto i = static_cast<float>(index);
    if (opensUp(box)) {
        // Option 0 stays at the top in both directions: with that box's top at 140, its row starts
        // at 140 + 2 * 40 = 220 and the last one at 140.
        return {box.x, box.yMax() + (n - 1 - i) * box.height, box.width, box.height};
    }
    return {box.x, box.y - (i + 1) * box.height, box.width, box.height};
}

int Dropdown::optionAt(engine::Vec2 screen) const {
    for (int i = 0; i < static_cast<int>(options.size()); ++i) {
        if (optionRect(i).contains(screen)) {
            return i;
        }
    }
    return -1;
}

void Dropdown::onPointerDown(const PointerEventData& e) {
    if (expanded()) {
        pressedOption_ = optionAt(e.position);
        if (pressedOption_ < 0) {
            hide(); // a press outside the list closes it and does nothing else
        }
        // Leaves pressedClosed_ untouched, so a press that closes the list does not arm its own
        // release to open it again.
        return;
    }
    pressedClosed_ = interactable;
}

void Dropdown::onPointerUp(const PointerEventData& e) {
    if (expanded()) {
        const int pressed = pressedOption_;
        pressedOption_ = -1;
        // Press and release must fall on the same row; sliding to another row or off the list
        // selects nothing and leaves it open.
        if (pressed >= 0 && optionAt(e.position) == pressed) {
            // Closed before selecting, so listeners find the list closed and one of them may open
            // it again.
            hide();
            select(pressed);
        }
        return;
    }
    if (pressedClosed_ && e.overPressed) {
        show();
    }
    pressedClosed_ = false;
}

void Dropdown::draw(Painter& p) const {
    const Placement at = placement();
    const PixelRect r = p.toPixels(at.rect);
    p.pass().add(render::RectCmd{r.x, r.y, r.w, r.h, color, p.pixels(cornerRadius * at.scale), 0});
    // The arrow: a small chevron pointing down at the right end.
    const float cx = r.x + r.w - r.h / 2;
    const float cy = r.y + r.h / 2;
    const float s = r.h * 0.15f;
    render::LineCmd arrow;
    // Pass y points down, so the middle point is the lowest. For a box 40 pixels high, s is 6 and
    // the chevron is 12 wide and 6 high.
    arrow.points = {cx - s, cy - s / 2, cx, cy + s / 2, cx + s, cy - s / 2};
    arrow.width = std::max(1.0f, r.h * 0.06f);
    arrow.color = textColor;
    p.pass().add(std::move(arrow));
    if (expanded()) {
        p.deferOverlay(*this);
    }
}

void Dropdown::drawOverlay(Painter& p) const {
    const float scale = scaleFactor();
    const float size = p.pixels(fontSize * scale);
    const float pad = p.pixels(10 * scale);
    for (int i = 0; i < static_cast<int>(options.size()); ++i) {
        const PixelRect r = p.toPixels(optionRect(i));
        p.pass().add(
            render::RectCmd{r.x, r.y, r.w, r.h, i == value ? highlightColor : listColor, 0, 0});
        render::TextCmd t;
        t.utf8 = options[static_cast<std::size_t>(i)];
        t.x = r.x + pad;
        t.y = r.y;
        t.w = r.w - 2 * pad;
        t.h = r.h;
        t.size = size;
        t.color = textColor;
        t.align = render::TextAlign::Left;
        p.pass().add(std::move(t));
    }
}

} // namespace ui
