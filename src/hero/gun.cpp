/*
 * Runs one gun of a hero on each update: it looks up turret and muzzle, fires if the hero attacks
 * and the reload is over, then turns the turret. The hero found among the parents at start
 * supplies the attack flag, the aim and the ownership. A shot carries its shooter and damage along
 * for the hero's contact handler. Since firing comes before turning, a shot leaves along the
 * rotation the turret had before this update's turn.
 */
#include "hero/gun.h"

#include "balance/balance.h"
#include "core/names.h"
#include "hero/hero_controller.h"
#include "hero/projectile.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/physics/body.h"

void Gun::start() {
    hero_ = entity().getComponentInParent<HeroController>();
}

void Gun::update() {
    HeroController* hero = hero_.get();
    if (!hero) {
        return;
    }
    engine::Engine& e = engine();
    // Found again only when the children changed: they never do once the part is built.
    const engine::Entity& self = entity();
    if (self.childrenStamp() != turretFoundAt_) {
        turret_ = self.child(0);
        turretFoundAt_ = self.childrenStamp();
        // Another turret could carry the same stamp as the last one, so the muzzle's stamp is
        // voided to force a new look-up.
        muzzleFoundAt_ = ~std::uint64_t{0};
    }
    engine::Entity* turret = turret_;
    if (turret && turret->childrenStamp() != muzzleFoundAt_) {
        muzzle_ = turret->child(0);
        muzzleFoundAt_ = turret->childrenStamp();
    }
    engine::Entity* muzzle = turret ? muzzle_ : nullptr;
    if (!turret || !muzzle) {
        return;
    }
    if (hero->attacking && e.time().time > nextShotAt_) {
        // Set before the shot is made, so a failed creation costs a reload too. At time 12 with a
        // reload of 1, the next shot needs a time above 13.
        nextShotAt_ = static_cast<float>(e.time().time) + reloadSeconds;
        if (engine::Entity* shot =
                e.instantiate(projectileTemplate, muzzle->position(), turret->rotation())) {
            const int spread =
                e.random().range(-balance::shotFlight.spread, balance::shotFlight.spread);
            auto* amm = shot->getComponent<Projectile>();
            const float speed = amm ? amm->speed : 0;
            if (auto* body = shot->getComponent<physics::Body>()) {
                // The spread is added along the world's y axis, whatever way the turret points:
                // speed 10, rotation 0 and spread 2 give (10, 2).
                body->velocity =
                    engine::Vec2{0, static_cast<float>(spread)} + shot->right().xy() * speed;
            }
            if (amm) {
                amm->shooter = &hero->entity();
                amm->damage = damage;
            }
            hero->gunFired();
            if (!hero->isMine()) {
                shot->setLayer(e.layerFromName(names::layers::amm_kill));
            }
            e.destroy(shot, balance::shotFlight.lifetime);
            if (hero->isLocalPlayerHero()) {
                device::current().playSound("shot");
            }
        }
    }
    if (hero->aimAngle != aimAngle_) {
        aimAngle_ = hero->aimAngle;
        // Worked out only when the whole-degree angle changes; the starting pair, angle 0 and its
        // rotation, already agrees.
        aim_ = engine::Quat::fromZ(static_cast<float>(aimAngle_));
    }
    turret->setRotation(
        engine::nlerp(turret->rotation(), aim_, balance::hero.turretTurn * e.time().deltaTime));
}
