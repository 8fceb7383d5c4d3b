/*
 * Turns a contact with a Player entity into parts, score and growth, then has the box destroyed.
 */
#include "arena/scr_boxi.h"

#include "balance/balance.h"
#include "core/names.h"
#include "hero/hero_controller.h"
#include "hero/saturating_add.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/physics/contact.h"
#include "platform/render/sprite_renderer.h"

void ScrBoxI::start() {
    m_SpriteRenderer = getComponent<render::SpriteRenderer>();
    const int look = engine().random().range(0, 3);
    // The size check keeps the index inside mSpr, which may hold fewer than three names; an empty
    // list leaves the sprite unchanged.
    if (m_SpriteRenderer && look < static_cast<int>(mSpr.size())) {
        m_SpriteRenderer->sprite = mSpr[static_cast<std::size_t>(look)];
    }
}

void ScrBoxI::onContactBegin(const engine::Contact& contact) {
    engine::Entity* hero = contact.otherBodyEntity;
    // The destroyRequested() test makes the reward happen once: two vehicles touching the box in
    // one frame both arrive here, and only the first is paid.
    if (!hero || !hero->compareTag(names::tags::Player) || entity().destroyRequested()) {
        return;
    }
    if (auto* pc = hero->getComponent<HeroController>()) {
        pc->boxCount = saturatingAdd(pc->boxCount, balance::rewards.pickupParts);
        pc->score = saturatingAdd(pc->score, balance::rewards.pickupScore);
        pc->grow();
        // Other heroes' pickups stay silent on this client.
        if (pc->isLocalPlayerHero()) {
            device::current().playSound("pickup");
        }
    }
    taken = true;
    Effect();
    engine().destroy(&entity());
}

void ScrBoxI::Effect() {
    engine::Engine& e = engine();
    if (effBome.empty()) {
        return;
    }
    if (engine::Entity* effect =
            e.instantiate(effBome, entity().position(), e.random().rotation())) {
        // The effect is a separate entity, so it outlasts the box and needs its own removal after
        // one second.
        e.destroy(effect, 1.0f);
    }
}
