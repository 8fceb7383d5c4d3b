// A line of text aligned inside its rectangle (vertically centred). fontSize is in reference
// pixels.
#pragma once

#include <string>

#include "platform/render/color.h"
#include "platform/ui/widget.h"

namespace ui {

class Label : public Widget {
public:
    std::string text; // UTF-8
    render::Color color;
    float fontSize = 24;
    render::TextAlign alignment = render::TextAlign::Center;
    bool bold = false;

    void draw(Painter& p) const override;
    bool isGraphic() const override { return true; }
};

} // namespace ui
