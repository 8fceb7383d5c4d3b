// Damage, kills and score: the hero's contact handler, the kill reward and score publishing.
#include <string>

#include "balance/balance.h"
#include "core/match_hud_port.h"
#include "core/names.h"
#include "hero/player_control.h"
#include "hero/saturating_add.h"
#include "hero/scr_amm.h"
#include "hero/scr_box.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/port_registry.h"
#include "platform/engine/settings.h"
#include "platform/net/network_service.h"
#include "platform/net/network_view.h"
#include "platform/physics/collider.h"
#include "platform/physics/contact.h"
#include "platform/ui/label.h"

// One handler on the hero serves the core and the parts: the collider that was touched tells which
// of them was hit. Every copy that sees the contact takes the damage off its own hit points, but
// only the controlling client removes a part, through the network service.
void Player_Control::onContactBegin(const engine::Contact& contact) {
    engine::Engine& e = engine();
    engine::Entity* other = contact.otherEntity;
    ScrBox* touched =
        contact.ownCollider ? contact.ownCollider->entity().getComponent<ScrBox>() : nullptr;
    if (!other || !touched) {
        return;
    }
    net::NetworkService& service = net::NetworkService::of(e);
    if (other->compareTag(names::tags::Amm)) {
        auto* amm = other->getComponent<ScrAmm>();
        engine::Entity* shooter = amm ? amm->player_ref.get() : nullptr;
        // A shot with no shooter to be found, or one of the hero's own, does no damage and is not
        // used up here.
        if (!shooter || shooter == &entity()) {
            return;
        }
        touched->hp -= amm->atk;
        auto* shooterHero = shooter->getComponent<Player_Control>();
        // Only a contact in which the local player's hero is hit or did the shooting is heard;
        // fights among others stay silent.
        const bool heard = isLocalPlayerHero() || (shooterHero && shooterHero->isLocalPlayerHero());
        if (heard) {
            device::current().playSound("hit");
        }
        // A part already on its way out (hit twice in one step) dies, and scores, only once.
        if (touched->hp <= 0 && isMine() && !touched->entity().destroyRequested()) {
            if (touched->typebox == PartKind::core) {
                if (touched->player) {
                    if (auto* killerView = shooter->getComponent<net::NetworkView>()) {
                        killerView->rpc(names::remote::addkill, net::RpcTarget::All);
                    }
                }
                // isMine() holds here, so a hero that is no bot is the one this client plays. The
                // HUD gets the killer's name, whether it is a bot, and the time since start(); a
                // shooter without a Player_Control gives an empty name.
                if (!ai) {
                    if (MatchHudPort* hud = engine::findPort<MatchHudPort>(e)) {
                        hud->heroDied({shooterHero ? shooterHero->player_name : std::string(),
                                       shooterHero && shooterHero->ai,
                                       static_cast<float>(e.time().time - startedAt_)});
                    }
                }
                if (box) {
                    const int n = box->childCount();
                    for (int i = 0; i < n; ++i) {
                        service.destroy(box->child(i)); // deferred: indexes hold in this loop
                    }
                }
            }
            service.destroy(&touched->entity());
            if (heard) {
                device::current().playSound(touched->typebox == PartKind::core ? "kill"
                                                                               : "part_lost");
            }
        }
        // The shot is removed by the engine on each copy for itself, whether or not the part
        // survived it.
        e.destroy(other);
        return;
    }
    // A hole takes a part whatever its hit points, but leaves the core alone.
    if (other->compareTag(names::tags::Hole) && isMine() && touched->typebox != PartKind::core) {
        service.destroy(&touched->entity());
    }
}

// The call reaches every copy of the shooter, and only the controlled one counts the kill; the
// other copies of a bot learn the new total from setScoreai.
void Player_Control::addkill() {
    if (!isMine()) {
        return;
    }
    player_score = saturatingAdd(player_score, balance::rewards.killScore);
    // A bot's kill ends here, so that a bot run by this client does not add to the saved progress
    // of the person playing on it.
    if (ai) {
        return;
    }
    player_box = saturatingAdd(player_box, balance::rewards.killParts);
    engine::SettingsStore& store = engine().settings();
    if (!store.hasKey(names::keys::exp)) {
        store.setInt(names::keys::exp, 0);
    }
    // Both come from the settings file, which may hold any int.
    const int e = saturatingAdd(store.getInt(names::keys::exp), 1);
    const int p = store.getInt(names::keys::pointmax);
    store.setInt(names::keys::exp, e);
    // The kills needed grow with pointmax: with 60 and a divisor of 10, the sixth kill raises it
    // to 61 and the count starts again from 0. A pointmax of 0 is raised by the very next kill.
    if (e >= p / balance::rewards.budgetKillDivisor) {
        store.setInt(names::keys::pointmax, saturatingAdd(p, 1));
        store.setInt(names::keys::exp, 0);
    }
}

void Player_Control::setScore() {
    net::NetworkService& service = net::NetworkService::of(engine());
    service.setPlayerProperty(net::kScoreProperty, player_score);
    ping = service.ping();
    if (MatchHudPort* hud = engine::findPort<MatchHudPort>(engine())) {
        hud->showPing(ping);
    }
    refreshPartCounter();
}

// setScore publishes under the local player, which a bot is not, so a bot's score goes through the
// bot's own view.
void Player_Control::setScoreai() {
    if (net::NetworkView* view = networkView()) {
        view->rpc(names::remote::aiscore, net::RpcTarget::All, player_score);
    }
}

// The value is a total and not a gain, so a repeated call changes nothing and a later one replaces
// whatever was there.
void Player_Control::aiscore(int value) {
    player_score = value;
}
