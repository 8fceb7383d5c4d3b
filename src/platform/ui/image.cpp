/*
 * Draws two picture widgets, each as a single command filling its rectangle: Image as a plain
 * rectangle or a tinted sprite, RawImage as the texture it refers to by id.
 */
#include "platform/ui/image.h"

#include "platform/ui/painter.h"
#include "platform/ui/raw_image.h"

namespace ui {

void Image::draw(Painter& p) const {
    if (color.a <= 0) {
        return;
    }
    const Placement at = placement();
    const PixelRect r = p.toPixels(at.rect);
    if (sprite.empty() || sprite == "white") {
        render::RectCmd c;
        c.x = r.x;
        c.y = r.y;
        c.w = r.w;
        c.h = r.h;
        c.color = color;
        // The radius passes through two scales, from reference pixels to layout units and then to
        // pass pixels.
        c.radius = p.pixels(cornerRadius * at.scale);
        p.pass().add(c);
        return;
    }
    render::SpriteCmd c;
    c.sprite = sprite;
    c.cx = r.x + r.w / 2;
    c.cy = r.y + r.h / 2;
    c.w = r.w;
    c.h = r.h;
    c.tint = color;
    c.fit = preserveAspect;
    p.pass().add(std::move(c));
}

void RawImage::draw(Painter& p) const {
    if (!texture || color.a <= 0) {
        return;
    }
    const PixelRect r = p.toPixels(screenRect());
    p.pass().add(render::TargetImageCmd{texture->id(), r.x, r.y, r.w, r.h, color});
}

} // namespace ui
