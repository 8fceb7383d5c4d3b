// A horizontal slider: a track filled up to `value` (0 at the left end, 1 at the right) and a
// round handle. A press on it or a drag of that press sets the value from the pointer's x.
// Writing `value` directly calls no listener.
#pragma once

#include <functional>
#include <vector>

#include "platform/render/color.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/widget.h"

namespace ui {

class Slider : public Widget, public PointerHandler {
public:
    float value = 0; // 0..1
    bool interactable = true;
    render::Color trackColor{0.2f, 0.22f, 0.26f, 1};
    render::Color fillColor{0.3f, 0.7f, 1.0f, 1};
    render::Color handleColor{1, 1, 1, 1};

    void addListener(std::function<void(float)> f) { listeners_.push_back(std::move(f)); }
    // Clamps to [0, 1]; the listeners run when the value changes.
    void setValue(float v);

    void onPointerDown(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;

    void draw(Painter& p) const override;
    bool isGraphic() const override { return true; }

private:
    void setFromPointer(engine::Vec2 screen);
    std::vector<std::function<void(float)>> listeners_;
};

} // namespace ui
