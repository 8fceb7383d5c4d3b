/*
 * Ties a vehicle part to its hero, counts its bonuses there, and finds and removes parts cut off
 * from the core. onNetworkInstantiate sets the hero and parent first; start and controlChanged
 * then count the bonuses, and onDestroy takes a part's bonuses off again. checkConnectivity is a
 * routine that restarts itself: on a core it clears the connected flags under the part holder,
 * lets spreadConnection set them again from neighbour to neighbour, and destroys the parts still
 * unmarked. The connected flags are shared by these steps, so their order matters.
 */
#include "hero/vehicle_block.h"

#include <string>

#include "balance/balance.h"
#include "core/design_budget_port.h"
#include "core/names.h"
#include "hero/gun.h"
#include "hero/hero_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/port_registry.h"
#include "platform/net/network_service.h"
#include "platform/net/network_view.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/sprite_renderer.h"

namespace {

bool viewIsMine(const net::NetworkView* view) {
    return view && view->isMine();
}

// The part's own sprite renderer, read from the component list itself: while the entity is
// being destroyed, getComponent no longer sees the components whose destroy hooks have run,
// and the renderer comes before this component.
render::SpriteRenderer* ownSprite(const engine::Entity& e) {
    for (const auto& c : e.components()) {
        if (auto* sprite = engine::componentCast<render::SpriteRenderer>(c.get())) {
            return sprite;
        }
    }
    return nullptr;
}

std::string trimmed(std::string s) {
    const auto first = s.find_first_not_of(" \t\n\v\f\r");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t\n\v\f\r");
    return s.substr(first, last - first + 1);
}

} // namespace

void VehicleBlock::onNetworkInstantiate() {
    engine::Engine& e = engine();
    net::NetworkView* view = networkView();
    if (!viewIsMine(view)) {
        entity().setLayer(e.layerFromName(names::layers::box_kill));
    }
    if (kind == PartKind::core) {
        hero = &entity();
        return;
    }
    // The first instantiation value is the view id of the hero that owns this part. Missing data,
    // an unknown id or a view without a HeroController all lead to the unattached case below.
    net::NetworkView* heroView = nullptr;
    if (view && !view->instantiationData().empty()) {
        heroView = net::NetworkService::of(e).find(net::toInt(view->instantiationData()[0]));
    }
    auto* owner = heroView ? heroView->entity().getComponent<HeroController>() : nullptr;
    if (!owner) {
        hero = &entity(); // stays unattached where it was created
        return;
    }
    hero = &heroView->entity();
    entity().setParent(owner->partHolder.get(), false);
    // A bot's parts get this layer even on the client that controls them, where the ownership test
    // above leaves the layer alone.
    if (owner->isBot) {
        entity().setLayer(e.layerFromName(names::layers::box_kill));
    }
    if (kind == PartKind::gun) {
        if (auto* gun = getComponent<Gun>()) {
            gun->setEnabled(true);
        }
    }
}

void VehicleBlock::start() {
    std::string name = entity().name();
    // Searches again after each erase, so a name copied several times loses every suffix:
    // "jet(Clone)(Clone)" becomes "jet". The 7 is the length of "(Clone)".
    for (auto at = name.find("(Clone)"); at != std::string::npos; at = name.find("(Clone)")) {
        name.erase(at, 7);
    }
    entity().setName(trimmed(std::move(name)));
    // Recorded before the ownership test below, so copies on other clients have their maximum too.
    maxHitPoints = hitPoints;
    if (!viewIsMine(networkView())) {
        return;
    }
    // A player's core starts out connected and leaves before countBonus; a bot's core goes on and
    // counts its bonuses like any other part.
    if (kind == PartKind::core) {
        auto* own = getComponent<HeroController>();
        if (own && !own->isBot) {
            connected = true;
            return;
        }
    }
    countBonus(true);
}

// Every part adds its bonuses on its controlling client, a bot's core too; a player's core
// adds none.
bool VehicleBlock::addsBonus() const {
    if (!viewIsMine(networkView())) {
        return false;
    }
    if (kind == PartKind::core) {
        const auto* own = getComponent<HeroController>();
        return !own || own->isBot;
    }
    return true;
}

// Adds or removes the bonuses at most once per change of state: with a speedBonus of 2, two calls
// with true add 2 in total, and the next call with false takes 2 off. The amount removed is read
// from the fields at that moment, so speedBonus and turnBonus must not change while they are
// counted.
void VehicleBlock::countBonus(bool on) {
    if (on == bonusCounted_) {
        return;
    }
    engine::Entity* heroEntity = hero.get();
    auto* pc = heroEntity ? heroEntity->getComponent<HeroController>() : nullptr;
    // bonusCounted_ stays as it was here, so a later call can still count the bonuses once the
    // hero has a controller.
    if (!pc) {
        return;
    }
    const float sign = on ? 1.0f : -1.0f;
    pc->speedBonus += sign * speedBonus;
    pc->turnBonus += sign * turnBonus;
    bonusCounted_ = on;
}

// Before start has run this does nothing, because start makes the first count itself from the
// ownership at that time.
void VehicleBlock::controlChanged() {
    if (started()) {
        countBonus(addsBonus());
    }
}

void VehicleBlock::onDestroy() {
    if (quitting_) {
        return;
    }
    engine::Engine& e = engine();
    if (e.sceneName() == names::scenes::room_game && hero) {
        throwDebris();
    }
    // In the workshop a part that goes gives its points back to the design's total.
    if (e.sceneName() == names::scenes::room_craft) {
        if (DesignBudgetPort* budget = engine::findPort<DesignBudgetPort>(e)) {
            budget->refundPart(points);
        }
    }
    // A core's bonuses sit on its own entity, which is going too, so there is no other hero to
    // correct.
    if (kind != PartKind::core) {
        countBonus(false); // only what this copy added
    }
}

void VehicleBlock::throwDebris() {
    engine::Engine& e = engine();
    engine::Entity* debris = e.instantiate(names::templates::Eff_box, entity().position(), {});
    if (!debris) {
        return;
    }
    // Guns and boxes pass their own sprite to the debris; other kinds leave the template's sprite
    // in place.
    if (kind == PartKind::gun || kind == PartKind::box) {
        auto* own = ownSprite(entity());
        auto* shown = debris->getComponent<render::SpriteRenderer>();
        if (own && shown) {
            shown->sprite = own->sprite;
        }
    }
    if (auto* body = debris->getComponent<physics::Body>()) {
        body->velocity = e.random().insideUnitCircle() * balance::shotFlight.debrisSpeed;
    }
    e.destroy(debris, balance::shotFlight.debrisSeconds);
}

// The world point one unit from the part's centre through the given side, turned with the part. An
// unrotated part at (2, 3) with the direction (1, 0) gives (3, 3), the centre of the next block.
engine::Vec2 VehicleBlock::sidePoint(PartSide d) const {
    return (entity().position() + entity().rotation().rotate(direction(d))).xy();
}

namespace {

VehicleBlock* partAt(engine::Engine& e, engine::Vec2 point, physics::LayerMask mask) {
    physics::Collider* hit = physics::PhysicsWorld::of(e).raycast(point, {0, 0}, 1, mask).collider;
    return hit ? hit->entity().getComponent<VehicleBlock>() : nullptr;
}

} // namespace

// Marks this part if one of its sides points back at the asker, then passes the question on. A
// link therefore needs both parts to have a side facing the other: a neighbour found above an
// unrotated asker needs a side pointing down. An unmarked part ends the walk, and marked
// neighbours are skipped, which keeps the recursion from going round in loops.
void VehicleBlock::spreadConnection(engine::Entity* asker) {
    engine::Engine& e = engine();
    physics::PhysicsWorld& world = physics::PhysicsWorld::of(e);
    for (PartSide d : sides) {
        for (physics::Collider* c : world.overlapPointAll(sidePoint(d))) {
            if (asker && &c->entity() == asker) {
                connected = true;
            }
        }
    }
    if (!connected) {
        return;
    }
    for (PartSide d : sides) {
        VehicleBlock* next = partAt(e, sidePoint(d), blockLayers);
        if (next && !next->connected) {
            next->spreadConnection(&entity());
        }
    }
}

engine::Routine VehicleBlock::checkConnectivity() {
    engine::Engine& e = engine();
    const bool isCore = kind == PartKind::core;
    // Held by id: the hero's component may go while this run waits.
    engine::Ref<HeroController> ownHero = isCore ? getComponent<HeroController>() : nullptr;
    bool waited = false;
    // The old flags must be cleared before the walk, since spreadConnection does not enter parts
    // already marked and would stop at them. The core marks itself so that the walk does not turn
    // back into it.
    if (isCore && ownHero && ownHero->partHolder) {
        for (engine::Entity* child : ownHero->partHolder->children()) {
            if (auto* part = child->getComponent<VehicleBlock>()) {
                part->connected = false;
            }
        }
        connected = true;
        co_await engine::WaitSeconds{balance::growth.detachStepSeconds};
        waited = true;
    }
    const std::vector<PartSide> ownSides = sides; // a copy: this loop waits
    for (PartSide d : ownSides) {
        if (VehicleBlock* next = partAt(e, sidePoint(d), blockLayers)) {
            next->spreadConnection(&entity());
        }
        co_await engine::WaitSeconds{balance::growth.detachStepSeconds};
        waited = true;
    }
    if (isCore && ownHero && ownHero->partHolder) {
        // Collected first: destruction is deferred, so the child list stays as it is.
        std::vector<engine::Ref<engine::Entity>> children(ownHero->partHolder->children().begin(),
                                                          ownHero->partHolder->children().end());
        // Each pass waits, so a child may be gone by its turn; its reference then gives null and
        // it is passed over. The hero is looked up again for the same reason. A core with 4 sides
        // and 10 children takes 1 + 4 + 10 = 15 waits per run.
        for (const auto& ref : children) {
            engine::Entity* child = ref.get();
            auto* part = child ? child->getComponent<VehicleBlock>() : nullptr;
            if (part && !part->connected && ownHero && !ownHero->keepsCutOffParts) {
                net::NetworkService::of(e).destroy(child);
            }
            co_await engine::WaitSeconds{balance::growth.detachStepSeconds};
            waited = true;
        }
    }
    // A run that never waited (a part with no sides) would start the next one at once, and
    // that one the next, without end: such a run waits once before it starts again.
    if (!waited) {
        co_await engine::WaitSeconds{balance::growth.detachStepSeconds};
    }
    // This run ends here and hands over to a fresh one, which reads the sides and children anew.
    startRoutine(checkConnectivity());
}
