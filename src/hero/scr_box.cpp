#include "hero/scr_box.h"

#include <string>

#include "balance/balance.h"
#include "core/design_budget_port.h"
#include "core/names.h"
#include "hero/gun_control.h"
#include "hero/player_control.h"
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
        if (auto* sprite = dynamic_cast<render::SpriteRenderer*>(c.get())) {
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

void ScrBox::onNetworkInstantiate() {
    engine::Engine& e = engine();
    net::NetworkView* view = networkView();
    if (!viewIsMine(view)) {
        entity().setLayer(e.layerFromName(names::layers::box_kill));
    }
    if (typebox == PartKind::core) {
        player = &entity();
        return;
    }
    net::NetworkView* heroView = nullptr;
    if (view && !view->instantiationData().empty()) {
        heroView = net::NetworkService::of(e).find(net::toInt(view->instantiationData()[0]));
    }
    auto* hero = heroView ? heroView->entity().getComponent<Player_Control>() : nullptr;
    if (!hero) {
        player = &entity(); // stays unattached where it was created
        return;
    }
    player = &heroView->entity();
    entity().setParent(hero->box.get(), false);
    if (hero->ai) {
        entity().setLayer(e.layerFromName(names::layers::box_kill));
    }
    if (typebox == PartKind::gun) {
        if (auto* gun = getComponent<Gun_Control>()) {
            gun->setEnabled(true);
        }
    }
}

void ScrBox::start() {
    std::string name = entity().name();
    for (auto at = name.find("(Clone)"); at != std::string::npos; at = name.find("(Clone)")) {
        name.erase(at, 7);
    }
    entity().setName(trimmed(std::move(name)));
    hpmax = hp;
    if (!viewIsMine(networkView())) {
        return;
    }
    if (typebox == PartKind::core) {
        auto* own = getComponent<Player_Control>();
        if (own && !own->ai) {
            ToHero = true;
            return;
        }
    }
    countBonus(true);
}

// Every part adds its bonuses on its controlling client, a bot's core too; a player's core
// adds none.
bool ScrBox::addsBonus() const {
    if (!viewIsMine(networkView())) {
        return false;
    }
    if (typebox == PartKind::core) {
        const auto* own = getComponent<Player_Control>();
        return !own || own->ai;
    }
    return true;
}

void ScrBox::countBonus(bool on) {
    if (on == bonusCounted) {
        return;
    }
    engine::Entity* hero = player.get();
    auto* pc = hero ? hero->getComponent<Player_Control>() : nullptr;
    if (!pc) {
        return;
    }
    const float sign = on ? 1.0f : -1.0f;
    pc->player_Addspeed += sign * addSpeed;
    pc->player_Addrotate += sign * addRotate;
    bonusCounted = on;
}

void ScrBox::controlChanged() {
    if (started()) {
        countBonus(addsBonus());
    }
}

void ScrBox::onDestroy() {
    if (quit) {
        return;
    }
    engine::Engine& e = engine();
    if (e.sceneName() == names::scenes::room_game && player) {
        Effect();
    }
    // In the workshop a part that goes gives its points back to the design's total.
    if (e.sceneName() == names::scenes::room_craft) {
        if (DesignBudgetPort* budget = engine::findPort<DesignBudgetPort>(e)) {
            budget->refundPart(point);
        }
    }
    if (typebox != PartKind::core) {
        countBonus(false); // only what this copy added
    }
}

void ScrBox::Effect() {
    engine::Engine& e = engine();
    engine::Entity* debris = e.instantiate(names::templates::Eff_box, entity().position(), {});
    if (!debris) {
        return;
    }
    if (typebox == PartKind::gun || typebox == PartKind::box) {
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

engine::Vec2 ScrBox::sidePoint(PartSide d) const {
    return (entity().position() + entity().rotation().rotate(direction(d))).xy();
}

namespace {

ScrBox* partAt(engine::Engine& e, engine::Vec2 point, physics::LayerMask mask) {
    physics::Collider* hit = physics::PhysicsWorld::of(e).raycast(point, {0, 0}, 1, mask).collider;
    return hit ? hit->entity().getComponent<ScrBox>() : nullptr;
}

} // namespace

void ScrBox::GetBox(engine::Entity* asker) {
    engine::Engine& e = engine();
    physics::PhysicsWorld& world = physics::PhysicsWorld::of(e);
    for (PartSide d : typedir) {
        for (physics::Collider* c : world.overlapPointAll(sidePoint(d))) {
            if (asker && &c->entity() == asker) {
                ToHero = true;
            }
        }
    }
    if (!ToHero) {
        return;
    }
    for (PartSide d : typedir) {
        ScrBox* next = partAt(e, sidePoint(d), layerBox);
        if (next && !next->ToHero) {
            next->GetBox(&entity());
        }
    }
}

engine::Routine ScrBox::ChackToHero() {
    engine::Engine& e = engine();
    const bool isCore = typebox == PartKind::core;
    // Held by id: the hero's component may go while this run waits.
    engine::Ref<Player_Control> hero = isCore ? getComponent<Player_Control>() : nullptr;
    bool waited = false;
    if (isCore && hero && hero->box) {
        for (engine::Entity* child : hero->box->children()) {
            if (auto* part = child->getComponent<ScrBox>()) {
                part->ToHero = false;
            }
        }
        ToHero = true;
        co_await engine::WaitSeconds{balance::growth.detachStepSeconds};
        waited = true;
    }
    const std::vector<PartSide> sides = typedir; // a copy: this loop waits
    for (PartSide d : sides) {
        if (ScrBox* next = partAt(e, sidePoint(d), layerBox)) {
            next->GetBox(&entity());
        }
        co_await engine::WaitSeconds{balance::growth.detachStepSeconds};
        waited = true;
    }
    if (isCore && hero && hero->box) {
        // Collected first: destruction is deferred, so the child list stays as it is.
        std::vector<engine::Ref<engine::Entity>> children(hero->box->children().begin(),
                                                          hero->box->children().end());
        for (const auto& ref : children) {
            engine::Entity* child = ref.get();
            auto* part = child ? child->getComponent<ScrBox>() : nullptr;
            if (part && !part->ToHero && hero && !hero->reBox) {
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
    startRoutine(ChackToHero());
}
