/*
 * Turns a label into one text command, or none when it would be invisible.
 */
#include "platform/ui/label.h"

#include "platform/ui/painter.h"

namespace ui {

void Label::draw(Painter& p) const {
    if (text.empty() || color.a <= 0) {
        return;
    }
    const Placement at = placement();
    const PixelRect r = p.toPixels(at.rect);
    render::TextCmd c;
    c.utf8 = text;
    c.x = r.x;
    c.y = r.y;
    c.w = r.w;
    c.h = r.h;
    // A fontSize of 24 at placement scale 1.5 and painter scale 2 gives 72 pass pixels.
    c.size = p.pixels(fontSize * at.scale);
    c.color = color;
    c.align = alignment;
    c.bold = bold;
    p.pass().add(std::move(c));
}

} // namespace ui
