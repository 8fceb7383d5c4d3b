// Damage, kills and score: the hero's contact handler, the kill reward and score publishing.
#include <string>

#include "balance/balance.h"
#include "core/match_hud_port.h"
#include "core/names.h"
#include "hero/hero_controller.h"
#include "hero/projectile.h"
#include "hero/saturating_add.h"
#include "hero/vehicle_block.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/port_registry.h"
#include "platform/engine/settings.h"
#include "platform/net/network_service.h"
#include "platform/net/network_view.h"
#include "platform/physics/collider.h"
#include "platform/physics/contact.h"
#include "platform/ui/label.h"

// Runs on each copy of the hero. Every copy lowers hit points and removes its own shot, but only
// the controlling client destroys parts and reports kills.
void HeroController::onContactBegin(const engine::Contact& contact) {
    engine::Engine& e = engine();
    engine::Entity* other = contact.otherEntity;
    // The vehicle's own collider tells which block was touched, so damage goes to that part and
    // not to the hero as a whole.
    VehicleBlock* touched =
        contact.ownCollider ? contact.ownCollider->entity().getComponent<VehicleBlock>() : nullptr;
    if (!other || !touched) {
        return;
    }
    if (other->compareTag(names::tags::Amm)) {
        auto* amm = other->getComponent<Projectile>();
        engine::Entity* shooter = amm ? amm->shooter.get() : nullptr;
        // A hero's own shot, or one without a known shooter, does no damage and is not removed
        // here.
        if (!shooter || shooter == &entity()) {
            return;
        }
        // Must come before the damage: a graced hero loses no hit points, yet the shot is used up.
        if (graced()) {
            e.destroy(other); // the grace takes the shot
            return;
        }
        touched->hitPoints -= amm->damage;
        auto* shooterHero = shooter->getComponent<HeroController>();
        const bool heard = isLocalPlayerHero() || (shooterHero && shooterHero->isLocalPlayerHero());
        if (heard) {
            device::current().playSound("hit");
        }
        // A part already on its way out (hit twice in one step) dies, and scores, only once.
        if (touched->hitPoints <= 0 && !touched->entity().destroyRequested() && isMine()) {
            // Only the controlling client gets here, so a networked destruction and its kill
            // reward are issued once, not by each copy.
            net::NetworkService& service = net::NetworkService::of(e);
            if (touched->kind == PartKind::core) {
                if (touched->hero) {
                    if (auto* killerView = shooter->getComponent<net::NetworkView>()) {
                        // Sent through the shooter's view to all its copies; creditKill ignores it
                        // on those that are not controlled locally.
                        killerView->rpc(names::remote::addkill, net::RpcTarget::All);
                    }
                }
                if (!isBot) {
                    // The hero is this client's own player here, so its HUD gets the killer's
                    // name, whether that was a bot, and the seconds lived. A killer without a
                    // HeroController gives an empty name.
                    if (MatchHudPort* hud = engine::findPort<MatchHudPort>(e)) {
                        hud->heroDied({shooterHero ? shooterHero->playerName : std::string(),
                                       shooterHero && shooterHero->isBot,
                                       static_cast<float>(e.time().time - startedAt_)});
                    }
                }
                // A lost core takes every part with it; a lost part of another kind goes alone.
                if (partHolder) {
                    const int n = partHolder->childCount();
                    for (int i = 0; i < n; ++i) {
                        service.destroy(
                            partHolder->child(i)); // deferred: indexes hold in this loop
                    }
                }
            }
            service.destroy(&touched->entity());
            if (heard) {
                device::current().playSound(touched->kind == PartKind::core ? "kill" : "part_lost");
            }
        }
        e.destroy(other);
        return;
    }
    // A hole takes a part whatever its hit points, but spares the core. Only the controlling
    // client acts, as the destruction is networked.
    if (other->compareTag(names::tags::Hole) && isMine() && touched->kind != PartKind::core &&
        !graced()) {
        net::NetworkService::of(e).destroy(&touched->entity());
    }
}

// Arrives on every copy of the shooter and counts on the controlled one alone. A bot gains score
// only; boxes and the stored settings belong to the local player.
void HeroController::creditKill() {
    if (!isMine()) {
        return;
    }
    score = saturatingAdd(score, balance::rewards.killScore);
    if (isBot) {
        return;
    }
    boxCount = saturatingAdd(boxCount, balance::rewards.killParts);
    engine::SettingsStore& store = engine().settings();
    if (!store.hasKey(names::keys::exp)) {
        store.setInt(names::keys::exp, 0);
    }
    // Both come from the settings file, which may hold any int.
    const int e = saturatingAdd(store.getInt(names::keys::exp), 1);
    const int p = store.getInt(names::keys::pointmax);
    store.setInt(names::keys::exp, e);
    // Enough kills raise pointmax by one and restart the count. With a divisor of 10 and pointmax
    // at 50, the fifth counted kill makes it 51 and sets the count to 0.
    if (e >= p / balance::rewards.budgetKillDivisor) {
        store.setInt(names::keys::pointmax, saturatingAdd(p, 1));
        store.setInt(names::keys::exp, 0);
    }
}

void HeroController::publishScore() {
    net::NetworkService& service = net::NetworkService::of(engine());
    service.setPlayerProperty(net::kScoreProperty, score);
    // Kept in the field even when there is no HUD to show it.
    ping = service.ping();
    if (MatchHudPort* hud = engine::findPort<MatchHudPort>(engine())) {
        hud->showPing(ping);
    }
    refreshPartCounter();
}

void HeroController::sendBotScore() {
    if (net::NetworkView* view = networkView()) {
        // The sender is among the receivers, so its own copy is set to the same value again.
        view->rpc(names::remote::aiscore, net::RpcTarget::All, score);
    }
}

void HeroController::takeBotScore(int value) {
    // Replaces the score outright instead of adding to it, which brings copies with different
    // random starting scores into line.
    score = value;
}
