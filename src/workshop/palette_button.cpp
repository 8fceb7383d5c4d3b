/*
 * Shows the offered part's price and, on a press, hands that part to the workshop. A press sets
 * the controller's partChosen, dresses the marker and sets the touch placement's part. The
 * controller, marker and touch placement are looked up at each press, and one that is missing does
 * not keep the others from being served.
 */
#include "workshop/palette_button.h"

#include <string>

#include "hero/vehicle_block.h"
#include "platform/engine/engine.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/label.h"
#include "workshop/marker.h"
#include "workshop/touch_placement.h"
#include "workshop/workshop_controller.h"

void PaletteButton::start() {
    const engine::Entity* offered = part.get();
    const auto* price = offered ? offered->getComponent<VehicleBlock>() : nullptr;
    if (ui::Label* label = priceLabel.get(); label && price) {
        label->text = std::to_string(price->points);
    }
}

void PaletteButton::onPointerDown(const ui::PointerEventData&) {
    engine::Entity* offered = part.get();
    WorkshopController* craft = WorkshopController::current();
    engine::Entity* marker = craft ? craft->marker.get() : nullptr;
    if (craft) {
        craft->partChosen = true;
    }
    if (marker) {
        marker->setActive(true);
        if (auto* temp = marker->getComponent<Marker>()) {
            temp->chosenPart = offered;
            const auto* look = offered ? offered->getComponent<render::SpriteRenderer>() : nullptr;
            // Without a picture on either side the marker keeps the sprite it had, though
            // chosenPart has already changed.
            if (render::SpriteRenderer* shown = temp->sprite.get(); shown && look) {
                shown->sprite = look->sprite;
            }
        }
    }
    if (TouchPlacement* touch = TouchPlacement::current()) {
        touch->chosenPart = offered;
    }
    // child(0) below needs a child to exist.
    if (!marker || marker->childCount() == 0) {
        return;
    }
    engine::Entity* markerSecond = marker->child(0);
    const auto* second = offered && offered->childCount() > 0
                             ? offered->child(0)->getComponent<render::SpriteRenderer>()
                             : nullptr;
    auto* shownSecond = markerSecond->getComponent<render::SpriteRenderer>();
    // A part without a second picture hides the marker's child, which would otherwise still show
    // the previous part's.
    if (second && shownSecond) {
        markerSecond->setActive(true);
        shownSecond->sprite = second->sprite;
    } else {
        markerSecond->setActive(false);
    }
}
