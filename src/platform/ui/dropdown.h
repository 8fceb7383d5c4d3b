// A drop-down choice. Closed, it shows a box with its caption (a child Label) and an arrow; a
// click opens the list of options below it (above it when there is no room below), drawn over
// every canvas. While open it takes every press: a click on an option selects it (the caption
// becomes the option; the listeners run when the value changed) and closes the list; a press
// anywhere else closes it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/object.h"
#include "platform/render/color.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/widget.h"

namespace ui {

class Label;

class Dropdown : public Widget, public PointerHandler {
public:
    std::vector<std::string> options;
    int value = 0; // index into options
    bool interactable = true;
    float fontSize = 24; // reference pixels, caption and list
    render::Color color{1, 1, 1, 1};
    render::Color textColor{0.1f, 0.1f, 0.12f, 1};
    render::Color listColor{0.96f, 0.96f, 0.97f, 1};
    render::Color highlightColor{0.75f, 0.85f, 1.0f, 1};
    float cornerRadius = 6;

    // The child label showing the caption; made (stretched over the box) when there is none.
    Label* captionText();
    void setCaption(const std::string& text);
    void addListener(std::function<void(Dropdown&)> f) { listeners_.push_back(std::move(f)); }

    bool expanded() const;
    void show();
    void hide();
    // Chooses an option as a click on it does (out-of-range indexes are ignored).
    void select(int index);

    // While open: the option under a screen point, or -1; the rectangle of an option row.
    int optionAt(engine::Vec2 screen) const;
    Rect optionRect(int index) const;

    void start() override;
    void onDisable() override;
    void onPointerDown(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;

    void draw(Painter& p) const override;
    void drawOverlay(Painter& p) const override;
    bool isGraphic() const override { return true; }

private:
    bool opensUp(const Rect& box) const;

    std::vector<std::function<void(Dropdown&)>> listeners_;
    engine::Ref<Label> caption_;
    int pressedOption_ = -1;
    bool pressedClosed_ = false; // the current press began on the closed box
};

} // namespace ui
