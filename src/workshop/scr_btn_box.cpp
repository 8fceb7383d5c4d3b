/*
 * Shows a part's points on its button and, on a press, passes the part on for placing. The press
 * marks the craft object as dragging, gives the part and its sprite to the dragged entity, and
 * sets the same part on Scr_Mobile_Tud. Each receiver is checked for null by itself, so the touch
 * side gets the part even when there is no dragged entity.
 */
#include "workshop/scr_btn_box.h"

#include <string>

#include "hero/vehicle_block.h"
#include "platform/engine/engine.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/label.h"
#include "workshop/scr_inventory_craft.h"
#include "workshop/scr_mobile_tud.h"
#include "workshop/scr_temp_box.h"

void ScrBtnBox::start() {
    const engine::Entity* part = item_obj.get();
    const auto* price = part ? part->getComponent<VehicleBlock>() : nullptr;
    // The label keeps its text when the part is missing or has no VehicleBlock.
    if (ui::Label* label = item_point.get(); label && price) {
        label->text = std::to_string(price->points);
    }
}

void ScrBtnBox::onPointerDown(const ui::PointerEventData&) {
    engine::Entity* part = item_obj.get();
    Scr_InventoryCraft* craft = Scr_InventoryCraft::In();
    engine::Entity* ghost = craft ? craft->draggingGameObject.get() : nullptr;
    if (craft) {
        craft->draggingItem = true;
    }
    if (ghost) {
        ghost->setActive(true);
        if (auto* temp = ghost->getComponent<ScrTempBox>()) {
            temp->item_obj = part;
            const auto* look = part ? part->getComponent<render::SpriteRenderer>() : nullptr;
            // The part is already set above; only the sprite depends on both renderers being
            // there.
            if (render::SpriteRenderer* shown = temp->item_spr.get(); shown && look) {
                shown->sprite = look->sprite;
            }
        }
    }
    if (Scr_Mobile_Tud* touch = Scr_Mobile_Tud::In()) {
        touch->item_obj = part;
    }
    if (!ghost || ghost->childCount() == 0) {
        return;
    }
    engine::Entity* ghostSecond = ghost->child(0);
    // The second picture is read from the part's first child; a part without children has none.
    const auto* second = part && part->childCount() > 0
                             ? part->child(0)->getComponent<render::SpriteRenderer>()
                             : nullptr;
    auto* shownSecond = ghostSecond->getComponent<render::SpriteRenderer>();
    // Switched on again here because an earlier press may have hidden it for a part with one
    // picture.
    if (second && shownSecond) {
        ghostSecond->setActive(true);
        shownSecond->sprite = second->sprite;
    } else {
        ghostSecond->setActive(false);
    }
}
