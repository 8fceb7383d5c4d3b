/*
 * Pays the vehicle that touches the pickup, then shows the effect and asks the engine to remove
 * the pickup.
 */
#include "arena/pickup.h"

#include "balance/balance.h"
#include "core/names.h"
#include "hero/hero_controller.h"
#include "hero/saturating_add.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/physics/contact.h"
#include "platform/render/sprite_renderer.h"

void Pickup::start() {
    spriteRenderer = getComponent<render::SpriteRenderer>();
    // Draws 0, 1 or 2; if the list is shorter than the draw, the sprite stays as it was.
    const int look = engine().random().range(0, 3);
    if (spriteRenderer && look < static_cast<int>(looks.size())) {
        spriteRenderer->sprite = looks[static_cast<std::size_t>(look)];
    }
}

void Pickup::onContactBegin(const engine::Contact& contact) {
    engine::Entity* hero = contact.otherBodyEntity;
    // Removal waits for the frame's end, so a second contact in the same frame must be turned away
    // or the pickup would pay twice.
    if (!hero || !hero->compareTag(names::tags::Player) || entity().destroyRequested()) {
        return;
    }
    // A Player entity without a HeroController earns nothing, yet still uses up the pickup.
    if (auto* pc = hero->getComponent<HeroController>()) {
        pc->boxCount = saturatingAdd(pc->boxCount, balance::rewards.pickupParts);
        pc->score = saturatingAdd(pc->score, balance::rewards.pickupScore);
        pc->grow();
        if (pc->isLocalPlayerHero()) {
            device::current().playSound("pickup");
        }
    }
    taken = true;
    showTakenEffect();
    engine().destroy(&entity());
}

void Pickup::showTakenEffect() {
    engine::Engine& e = engine();
    if (takenEffect.empty()) {
        return;
    }
    if (engine::Entity* effect =
            e.instantiate(takenEffect, entity().position(), e.random().rotation())) {
        e.destroy(effect, 1.0f);
    }
}
