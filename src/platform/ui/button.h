// A push button: a sprite filling its rectangle, its caption a child Label. A click is a
// release over the button of a pointer that pressed it; each such release clicks once. The
// button is held while any pointer that pressed it stays down (several fingers may hold it);
// while held it looks pressed: darker and moved down a little, with its subtree.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/render/color.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/widget.h"

namespace ui {

class Button : public Widget, public PointerHandler {
public:
    static constexpr float kPressedShade = 0.75f; // colour factor while held
    static constexpr float kPressedDrop = 2;      // reference pixels down while held

    bool interactable = true; // false: greyed, pointers do nothing
    std::string sprite = "ui_button";
    std::string pressedSprite; // empty: the same sprite while held
    render::Color color;

    void addListener(std::function<void()> f) { listeners_.push_back(std::move(f)); }
    void removeAllListeners() { listeners_.clear(); }
    // Runs every listener, in the order added (listeners added meanwhile wait for the next).
    void click();
    bool held() const;

    void onPointerDown(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;
    void onDisable() override { pointers_.clear(); }

    void draw(Painter& p) const override;
    bool isGraphic() const override { return true; }
    engine::Vec2 contentOffset() const override;

private:
    std::vector<std::function<void()>> listeners_;
    std::vector<int> pointers_; // ids of the pointers holding it
};

} // namespace ui
