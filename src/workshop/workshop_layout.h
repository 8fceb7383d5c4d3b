// Lays the workshop's screen out for the screen's shape. On a screen wider than tall the
// palette sits on the left, the actions on the right and the camera looks past them; on one
// held upright (a phone) the grid runs across the middle as wide as the screen, the palette
// and the point bar sit above it and the actions in a row below, within a thumb's reach.
// Each frame it puts every listed widget and the camera where the current shape wants them.
#pragma once

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace render {
class Camera;
}
namespace ui {
class Widget;
}

class WorkshopLayout : public engine::Component {
public:
    // Where a widget sits in its parent: anchor (fractions, both corners), pivot, offset and
    // size in reference pixels.
    struct Spot {
        engine::Vec2 anchor{0.5f, 0.5f}, offset, size{100, 30}, pivot{0.5f, 0.5f};
    };
    struct Item {
        engine::Ref<ui::Widget> widget;
        Spot wide, tall;
    };
    struct View {
        engine::Vec2 position; // of the camera, world units
        float size = 7.5f;     // half the view's height
        // When above 0, the view is this wide either side of its position instead (world
        // units), whatever the screen's shape: `size` follows from the camera's aspect.
        float halfWidth = 0;
    };

    std::vector<Item> items;
    engine::Ref<render::Camera> camera;
    View wideView, tallView;

    void start() override { apply(); }
    void update() override { apply(); }

    // True when the screen is taller than wide.
    bool tall() const;

private:
    void apply();
};
