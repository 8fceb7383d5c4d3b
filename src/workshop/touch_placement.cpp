/*
 * Moves the workshop's marker by dragging and places, deletes or turns at the spot where it
 * stands. A press sets dragFrom_, and onDrag() compares each new pointer position with it, taking
 * a step once the travel is long enough. The marker, the running point total and the budget are
 * held by WorkshopController, which must be published for these actions to have an effect. Point
 * queries on gridLayers tell whether a position is on the grid, and those on partLayers find the
 * part to show or delete.
 */
#include "workshop/touch_placement.h"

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
#include "workshop/workshop_controller.h"

namespace {

// What lies at a point of the play plane on the layers of the mask: a ray cast of zero
// direction and length 1.
engine::Entity* pointQuery(engine::Engine& e, engine::Vec3 at, physics::LayerMask mask) {
    // Only x and y enter the query, so the z of the position makes no difference to what is found.
    const physics::RayHit hit = physics::PhysicsWorld::of(e).raycast({at.x, at.y}, {0, 0}, 1, mask);
    return hit ? &hit.collider->entity() : nullptr;
}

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

TouchPlacement* TouchPlacement::current() {
    engine::Engine* e = engine::Engine::currentOrNull();
    return e ? e->published<TouchPlacement>() : nullptr;
}

void TouchPlacement::start() {
    engine().publish(this);
}

void TouchPlacement::onPointerDown(const ui::PointerEventData& e) {
    dragFrom_ = {e.position.x, e.position.y, 0};
}

void TouchPlacement::onDrag(const ui::PointerEventData& e) {
    WorkshopController* craft = WorkshopController::current();
    if (!craft || !craft->touchPlacement) {
        return;
    }
    dragTo_ = {e.position.x, e.position.y, 0};
    lastStep_ = {};
    // dragFrom_ moves only when a step is taken, so two drags of 20 pixels the same way count as
    // 40. A quick drag of 96 pixels gives a step of 3 units at once.
    if (distance(dragFrom_, dragTo_) > kStepPixels) {
        lastStep_ = (dragFrom_ - dragTo_) / kStepPixels;
        dragFrom_ = {e.position.x, e.position.y, 0};
    }
    engine::Entity* marker = craft->marker.get();
    if (!marker) {
        return;
    }
    // lastStep_ points from the new position back to the old one, hence the minus: a drag to the
    // right has a negative x step and raises the marker's x.
    const engine::Vec3 c = marker->position() - lastStep_;
    // Off the grid the marker keeps its place, while the preview below is refreshed either way.
    if (pointQuery(engine(), c, gridLayers)) {
        marker->setPosition({workshop::roundHalfEven(c.x), workshop::roundHalfEven(c.y), 0});
    }
    showPartUnderMarker();
}

// The first image takes the part's own sprite and the overlay that of its first child; whichever
// is absent has its image hidden.
void TouchPlacement::showPartUnderMarker() {
    const WorkshopController* craft = WorkshopController::current();
    const engine::Entity* marker = craft ? craft->marker.get() : nullptr;
    const engine::Entity* found =
        marker ? pointQuery(engine(), marker->position(), partLayers) : nullptr;
    if (!found) {
        showSprite(previewImage.get(), nullptr);
        showSprite(previewOverlay.get(), nullptr);
        return;
    }
    showSprite(previewImage.get(), found->getComponent<render::SpriteRenderer>());
    const render::SpriteRenderer* second =
        found->childCount() > 0 ? found->child(0)->getComponent<render::SpriteRenderer>() : nullptr;
    showSprite(previewOverlay.get(), second);
}

void TouchPlacement::placePart() {
    // Runs ahead of the grid, choice and budget checks, so a refused placement still removes the
    // part that was there, unless it is the core.
    deletePart();
    engine::Engine& e = engine();
    WorkshopController* craft = WorkshopController::current();
    engine::Entity* marker = craft ? craft->marker.get() : nullptr;
    if (!marker || !pointQuery(e, marker->position(), gridLayers)) {
        return;
    }
    engine::logInfo("hit2Dborder");
    engine::Entity* chosen = chosenPart.get();
    if (!chosen) {
        return;
    }
    engine::logInfo(chosen->name());
    const auto* price = chosen->getComponent<VehicleBlock>();
    const int cost = price ? price->points : 0;
    if (craft->designPoints + cost > craft->budget) {
        craft->flashPointLabel();
        return;
    }
    // A missing template ends the placement before designPoints is raised.
    if (!e.resources().hasTemplate(chosen->name())) {
        return;
    }
    // Counted at once, so that a further placement before the controller's next recount is checked
    // against the new total.
    craft->designPoints += cost;
    engine::Entity* part = e.instantiate(chosen->name(), marker->position(), marker->rotation());
    engine::Entity* heroEntity = e.findWithTag(names::tags::Player);
    const auto* hero = heroEntity ? heroEntity->getComponent<HeroController>() : nullptr;
    if (!part || !hero || !hero->partHolder) {
        return;
    }
    part->setParent(hero->partHolder.get(), true);
    // Truncation groups distances into rings around the hero: 2.83 becomes 2 and gives index 1,
    // behind the parts put at index 0. This child order is also the order in which the design is
    // stored.
    const auto d = static_cast<int>(distance(marker->position(), heroEntity->position()));
    // On the core's own cell d is 0: the part goes to the front, like a neighbour of the core.
    part->setSiblingIndex(d - 1 < 0 ? 0 : d - 1);
    showPartUnderMarker();
}

void TouchPlacement::deletePart() {
    const WorkshopController* craft = WorkshopController::current();
    const engine::Entity* marker = craft ? craft->marker.get() : nullptr;
    engine::Entity* found = marker ? pointQuery(engine(), marker->position(), partLayers) : nullptr;
    const auto* part = found ? found->getComponent<VehicleBlock>() : nullptr;
    if (part && part->kind != PartKind::core) {
        engine().destroy(found);
    }
    // A part whose destruction is pending is no longer found: the preview empties at once.
    showPartUnderMarker();
}

// Only the marker turns; placePart() copies its rotation to the next part.
void TouchPlacement::turnMarker() {
    const WorkshopController* craft = WorkshopController::current();
    if (engine::Entity* marker = craft ? craft->marker.get() : nullptr) {
        marker->rotate({0, 0, -90});
    }
}
