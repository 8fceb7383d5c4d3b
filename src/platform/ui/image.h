// A picture filling its rectangle: a sprite of the art module tinted by `color`, or, for the
// sprite "white" (or none), a plain rectangle of that colour with rounded corners of
// cornerRadius reference pixels. A panel is an entity with an Image.
#pragma once

#include <string>

#include "platform/render/color.h"
#include "platform/ui/widget.h"

namespace ui {

class Image : public Widget {
public:
    std::string sprite = "white";
    render::Color color;
    bool preserveAspect = false; // fit the sprite inside the rectangle, keeping its shape
    float cornerRadius = 0;      // reference pixels; plain rectangles only

    void draw(Painter& p) const override;
    bool isGraphic() const override { return true; }
};

} // namespace ui
