// Touch placement in the workshop. It sits on the touch area: a drag there moves the marker
// (a ghost of the chosen part) from cell to cell of the placement grid, one step each time the
// pointer has travelled more than 32 pixels; the craft, delete and turn buttons act at the
// marker's cell. Two preview images show the part under the marker (refreshed by each drag and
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

class TouchPlacement : public engine::Component, public ui::PointerHandler {
public:
    static constexpr float kStepPixels = 32; // pointer travel per world unit of marker travel

    static TouchPlacement* current();

    engine::Ref<engine::Entity> chosenPart; // the part chosen on the palette
    physics::LayerMask gridLayers;          // the placement grid's cells
    physics::LayerMask partLayers;          // the parts, the hero's core included
    engine::Ref<ui::Image> previewImage;
    engine::Ref<ui::Image> previewOverlay;

    void start() override;
    void onPointerDown(const ui::PointerEventData& e) override;
    void onDrag(const ui::PointerEventData& e) override;

    void placePart();
    void deletePart();
    void turnMarker();

    // The latest marker step, world units; zero when the drag has not left the 32-pixel circle.
    engine::Vec3 lastStep() const { return lastStep_; }

private:
    void showPartUnderMarker();

    engine::Vec3 dragFrom_;
    engine::Vec3 dragTo_;
    engine::Vec3 lastStep_;
};
