/*
 * Turns pointer drags into moves of the ghost and edits the design at the ghost's position.
 * onPointerDown() sets the point that onDrag() measures from, and onDrag() moves that point along
 * with each step it takes. The ghost, the point total and the budget belong to Scr_InventoryCraft
 * and are looked up afresh in each action. Physics point queries decide what is there: grid cells
 * through layer, parts through layerBox.
 */
#include "workshop/scr_mobile_tud.h"

#include <cmath>
#include <string>

#include "core/names.h"
#include "hero/hero_controller.h"
#include "hero/vehicle_block.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/image.h"
#include "workshop/half_even.h"
#include "workshop/scr_inventory_craft.h"

namespace {

// What lies at a point of the play plane on the layers of the mask: a ray cast of zero
// direction and length 1.
engine::Entity* pointQuery(engine::Engine& e, engine::Vec3 at, physics::LayerMask mask) {
    const physics::RayHit hit = physics::PhysicsWorld::of(e).raycast({at.x, at.y}, {0, 0}, 1, mask);
    return hit ? &hit.collider->entity() : nullptr;
}

// A null sprite hides the image's whole entity, so a preview does not keep the picture of the part
// shown before.
void showSprite(ui::Image* image, const render::SpriteRenderer* sprite) {
    if (!image) {
        return;
    }
    image->entity().setActive(sprite != nullptr);
    if (sprite) {
        image->sprite = sprite->sprite;
    }
}

} // namespace

Scr_Mobile_Tud* Scr_Mobile_Tud::In() {
    engine::Engine* e = engine::Engine::currentOrNull();
    return e ? e->published<Scr_Mobile_Tud>() : nullptr;
}

float Scr_Mobile_Tud::RoundToNearestHalfSaferUP2(float a) {
    return workshop::roundHalfEven(a);
}

void Scr_Mobile_Tud::start() {
    engine().publish(this);
}

void Scr_Mobile_Tud::onPointerDown(const ui::PointerEventData& e) {
    brgin_point = {e.position.x, e.position.y, 0};
}

void Scr_Mobile_Tud::onDrag(const ui::PointerEventData& e) {
    Scr_InventoryCraft* craft = Scr_InventoryCraft::In();
    if (!craft || !craft->mobile) {
        return;
    }
    end_point = {e.position.x, e.position.y, 0};
    touchInput = {};
    // Travel of exactly 32 pixels or less leaves the start point alone, so short drags add up.
    // From x 100 to 140 the step is (100 - 140) / 32 = -1.25; subtracted below, it moves a ghost
    // at 2 to 3.25 before rounding, in the pointer's direction.
    if (distance(brgin_point, end_point) > kStepPixels) {
        touchInput = (brgin_point - end_point) / kStepPixels;
        brgin_point = {e.position.x, e.position.y, 0};
    }
    engine::Entity* ghost = craft->draggingGameObject.get();
    if (!ghost) {
        return;
    }
    const engine::Vec3 c = ghost->position() - touchInput;
    // The unrounded target must lie on a grid cell, or the ghost stays where it is. The start
    // point has moved on even then, so that travel is spent.
    if (pointQuery(engine(), c, layer)) {
        ghost->setPosition({RoundToNearestHalfSaferUP2(c.x), RoundToNearestHalfSaferUP2(c.y), 0});
    }
    showItemUnderGhost();
}

void Scr_Mobile_Tud::showItemUnderGhost() {
    const Scr_InventoryCraft* craft = Scr_InventoryCraft::In();
    const engine::Entity* ghost = craft ? craft->draggingGameObject.get() : nullptr;
    const engine::Entity* found =
        ghost ? pointQuery(engine(), ghost->position(), layerBox) : nullptr;
    if (!found) {
        showSprite(img_showitem.get(), nullptr);
        showSprite(img_showitem2.get(), nullptr);
        return;
    }
    showSprite(img_showitem.get(), found->getComponent<render::SpriteRenderer>());
    const render::SpriteRenderer* second =
        found->childCount() > 0 ? found->child(0)->getComponent<render::SpriteRenderer>() : nullptr;
    showSprite(img_showitem2.get(), second);
}

void Scr_Mobile_Tud::btnCraft() {
    // Clears the cell before the checks below, so the former part is gone even when the new one is
    // refused. The core stays.
    btnDele();
    engine::Engine& e = engine();
    Scr_InventoryCraft* craft = Scr_InventoryCraft::In();
    engine::Entity* ghost = craft ? craft->draggingGameObject.get() : nullptr;
    if (!ghost || !pointQuery(e, ghost->position(), layer)) {
        return;
    }
    engine::logInfo("hit2Dborder");
    engine::Entity* chosen = item_obj.get();
    if (!chosen) {
        return;
    }
    engine::logInfo(chosen->name());
    const auto* price = chosen->getComponent<VehicleBlock>();
    const int cost = price ? price->points : 0;
    // Landing exactly on the budget is allowed: with 95 of 100 used, a cost of 5 passes and 6 is
    // refused.
    if (craft->point + cost > craft->point_max) {
        craft->flashPoint();
        return;
    }
    // Checked before the cost is added, so a part without a template costs nothing.
    if (!e.resources().hasTemplate(chosen->name())) {
        return;
    }
    craft->point += cost;
    engine::Entity* part = e.instantiate(chosen->name(), ghost->position(), ghost->rotation());
    engine::Entity* heroEntity = e.findWithTag(names::tags::Player);
    const auto* hero = heroEntity ? heroEntity->getComponent<HeroController>() : nullptr;
    if (!part || !hero || !hero->partHolder) {
        return;
    }
    part->setParent(hero->partHolder.get(), true);
    // The distance is truncated, so 1.41 gives d = 1 and index 0, and 3 gives index 2: nearer
    // parts go further forward among the holder's children. The stored design lists its parts in
    // that child order.
    const auto d = static_cast<int>(distance(ghost->position(), heroEntity->position()));
    // On the core's own cell d is 0: the part goes to the front, like a neighbour of the core.
    part->setSiblingIndex(d - 1 < 0 ? 0 : d - 1);
    showItemUnderGhost();
}

void Scr_Mobile_Tud::btnDele() {
    const Scr_InventoryCraft* craft = Scr_InventoryCraft::In();
    const engine::Entity* ghost = craft ? craft->draggingGameObject.get() : nullptr;
    engine::Entity* found = ghost ? pointQuery(engine(), ghost->position(), layerBox) : nullptr;
    const auto* part = found ? found->getComponent<VehicleBlock>() : nullptr;
    if (part && part->kind != PartKind::core) {
        engine().destroy(found);
    }
    // A part whose destruction is pending is no longer found: the preview empties at once.
    showItemUnderGhost();
}

// The quarter turn stays on the ghost, and btnCraft() gives its rotation to the parts placed
// afterwards; those already placed keep theirs.
void Scr_Mobile_Tud::btnRot() {
    const Scr_InventoryCraft* craft = Scr_InventoryCraft::In();
    if (engine::Entity* ghost = craft ? craft->draggingGameObject.get() : nullptr) {
        ghost->rotate({0, 0, -90});
    }
}
