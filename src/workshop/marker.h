// The marker's own component: the part chosen last and the marker's picture, a ghost of it. It has
// no behaviour of its own; the palette dresses it and the touch placement moves it.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/physics/layer_mask.h"

namespace render {
class SpriteRenderer;
}
namespace ui {
class Image;
}

class Marker : public engine::Component {
public:
    engine::Ref<engine::Entity> chosenPart;
    engine::Ref<render::SpriteRenderer> sprite;
    int passTo = 0;
    physics::LayerMask gridLayers;
    physics::LayerMask partLayers;
    engine::Ref<ui::Image> previewImage;
    engine::Ref<ui::Image> previewOverlay;
};
