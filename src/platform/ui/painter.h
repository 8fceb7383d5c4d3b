// Turns widget rectangles into draw-list commands. A painter maps the layout space of one
// canvas tree (screen pixels, bottom-left origin; or world units for a world-space canvas)
// into the pixels of a pass (top-left origin) by a scale and an offset, and carries what
// widgets need to draw: the text measurer, the game time (caret blink), the current subtree
// offset (pressed buttons) and the list of overlays drawn last.
#pragma once

#include <vector>

#include "platform/engine/math.h"
#include "platform/render/draw_list.h"
#include "platform/ui/widget.h"

namespace engine {
class Entity;
}

namespace ui {

// A rectangle in pass pixels: top-left corner and size.
struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
};

class Painter {
public:
    // pass x = layout x * scale + offsetX; pass y = offsetY - layout y * scale.
    struct Mapping {
        float scale = 1, offsetX = 0, offsetY = 0;
    };

    Painter(render::Pass& pass, const render::TextMeasurer& measure, double time, Mapping m)
        : pass_(&pass), measure_(&measure), time_(time), map_(m) {}

    render::Pass& pass() const { return *pass_; }
    const render::TextMeasurer& measurer() const { return *measure_; }
    double time() const { return time_; }

    PixelRect toPixels(const Rect& r) const {
        return {r.x * map_.scale + map_.offsetX + offset_.x,
                map_.offsetY - r.yMax() * map_.scale + offset_.y, r.width * map_.scale,
                r.height * map_.scale};
    }
    // A length of the layout space in pass pixels.
    float pixels(float layoutLength) const { return layoutLength * map_.scale; }

    // Draws a canvas tree: each active entity's enabled widgets, then its children in order.
    void paintTree(const engine::Entity& root);
    // Asks for widget.drawOverlay once every canvas has been drawn.
    void deferOverlay(const Widget& w) { overlays_.push_back({&w, map_}); }
    // Draws the deferred overlays (in the order asked) and forgets them.
    void paintOverlays();

    void setMapping(Mapping m) { map_ = m; }

private:
    struct Overlay {
        const Widget* widget;
        Mapping map;
    };

    render::Pass* pass_;
    const render::TextMeasurer* measure_;
    double time_;
    Mapping map_;
    engine::Vec2 offset_; // pass pixels
    std::vector<Overlay> overlays_;
};

} // namespace ui
