// Touch placement in the workshop. It sits on the touch area: a drag there moves the ghost
// (the workshop's marker) from cell to cell of the placement grid, one step each time the
// pointer has travelled more than 32 pixels; the craft, delete and turn buttons act at the
// ghost's cell. Two preview images show the part under the ghost (refreshed by each drag and
// by craft and delete). Single instance, published at its start.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/physics/layer_mask.h"
#include "platform/ui/pointer_handler.h"

namespace ui {
class Image;
}

class Scr_Mobile_Tud : public engine::Component, public ui::PointerHandler {
public:
    static constexpr float kStepPixels = 32; // pointer travel per world unit of ghost travel

    static Scr_Mobile_Tud* In();

    engine::Ref<engine::Entity> item_obj; // the part chosen on the palette
    physics::LayerMask layer;             // the placement grid's cells
    physics::LayerMask layerBox;          // the parts, the hero's core included
    engine::Ref<ui::Image> img_showitem;
    engine::Ref<ui::Image> img_showitem2;

    void start() override;
    void onPointerDown(const ui::PointerEventData& e) override;
    void onDrag(const ui::PointerEventData& e) override;

    void btnCraft();
    void btnDele();
    void btnRot();
    static float RoundToNearestHalfSaferUP2(float a);

    // The latest ghost step, world units; zero when the drag has not left the 32-pixel circle.
    engine::Vec3 lastStep() const { return touchInput; }

private:
    void showItemUnderGhost();

    engine::Vec3 brgin_point;
    engine::Vec3 end_point;
    engine::Vec3 touchInput;
};
