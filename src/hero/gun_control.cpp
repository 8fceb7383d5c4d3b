/*
 * Fires and turns one gun for the Player_Control found among its parents at start. Each update
 * refreshes the cached turret and muzzle if their children stamps changed, shoots while player_atk
 * is set and the reload is over, and then turns the turret towards angel_move. The shot is made
 * from the turret's rotation before that turn. Without a hero, turret or muzzle the update does
 * nothing.
 */
#include "hero/gun_control.h"

#include "balance/balance.h"
#include "core/names.h"
#include "hero/player_control.h"
#include "hero/scr_amm.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/physics/body.h"

void Gun_Control::start() {
    player = entity().getComponentInParent<Player_Control>();
}

void Gun_Control::update() {
    Player_Control* hero = player.get();
    if (!hero) {
        return;
    }
    engine::Engine& e = engine();
    // Found again only when the children changed: they never do once the part is built.
    const engine::Entity& self = entity();
    if (self.childrenStamp() != turretFoundAt_) {
        turret_ = self.child(0);
        turretFoundAt_ = self.childrenStamp();
        // Voids the muzzle's stamp, because the muzzle belongs to the turret just replaced and a
        // new turret's stamp might happen to match.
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
    if (hero->player_atk && e.time().time > time) {
        // The field time holds the moment after which the next shot may go, not the current time.
        // It moves on even if the creation below yields nothing.
        time = static_cast<float>(e.time().time) + reload;
        if (engine::Entity* shot = e.instantiate(Objamm, muzzle->position(), turret->rotation())) {
            const int spread =
                e.random().range(-balance::shotFlight.spread, balance::shotFlight.spread);
            auto* amm = shot->getComponent<ScrAmm>();
            // Without a ScrAmm the speed is 0, so a shot with a body keeps only the vertical
            // spread.
            const float speed = amm ? amm->speed : 0;
            if (auto* body = shot->getComponent<physics::Body>()) {
                body->velocity =
                    engine::Vec2{0, static_cast<float>(spread)} + shot->right().xy() * speed;
            }
            if (amm) {
                amm->player_ref = &hero->entity();
                amm->atk = atk;
            }
            if (!hero->isMine()) {
                // Shots of heroes this client does not control go to a layer of their own; its own
                // heroes' shots keep the template's.
                shot->setLayer(e.layerFromName(names::layers::amm_kill));
            }
            e.destroy(shot, balance::shotFlight.lifetime);
            if (hero->isLocalPlayerHero()) {
                device::current().playSound("shot");
            }
        }
    }
    if (hero->angel_move != aimAngle_) {
        aimAngle_ = hero->angel_move;
        aim_ = engine::Quat::fromZ(static_cast<float>(aimAngle_));
    }
    // Each update covers only a fraction of the remaining turn, in proportion to the frame time,
    // so the turret eases towards its aim.
    turret->setRotation(
        engine::nlerp(turret->rotation(), aim_, balance::hero.turretTurn * e.time().deltaTime));
}
