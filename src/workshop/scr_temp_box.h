// The ghost's own component: the template chosen last and the ghost's picture. It has no
// behaviour of its own; the palette dresses it and the touch placement moves it.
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

class ScrTempBox : public engine::Component {
public:
    engine::Ref<engine::Entity> item_obj;
    engine::Ref<render::SpriteRenderer> item_spr;
    int passTo = 0;
    physics::LayerMask layer;
    physics::LayerMask layerBox;
    engine::Ref<ui::Image> img_showitem;
    engine::Ref<ui::Image> img_showitem2;

    static float RoundToNearestHalfSaferUP2(float a);
};
