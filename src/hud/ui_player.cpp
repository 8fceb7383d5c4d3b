/*
 * Keeps the local player's figures on the HUD and carries the match to its end. start() publishes
 * the object twice, as itself for In() and as the match HUD port; bindHero() then supplies the
 * hero that update() reads. heroDied() begins a chain of delayed calls, getEnd() and then
 * getout(), made by the names that methodTable() ties to the methods.
 */
#include "hud/ui_player.h"

#include <string>
#include <utility>

#include "balance/balance.h"
#include "core/names.h"
#include "hero/hero_controller.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/port_registry.h"
#include "platform/engine/settings.h"
#include "platform/net/network_service.h"
#include "platform/ui/label.h"

UI_Player* UI_Player::In() {
    engine::Engine* e = engine::Engine::currentOrNull();
    // Null without an engine, and until start() has published a HUD, so callers have to check.
    return e ? e->published<UI_Player>() : nullptr;
}

const engine::MethodTable& UI_Player::methodTable() const {
    static const engine::MethodTable table{
        engine::scheduled(std::string(names::calls::getEnd), &UI_Player::getEnd),
        engine::scheduled(std::string(names::calls::getout), &UI_Player::getout),
    };
    return table;
}

void UI_Player::start() {
    engine().publish(this);
    engine::publishPort<MatchHudPort>(engine(), *this);
    const device::Platform platform = device::current().platform();
    mobile = platform == device::Platform::Android || platform == device::Platform::IPhone;
    if (engine::Entity* controls = engine().findWithTag(names::tags::UICOntrol)) {
        controls->setActive(mobile);
    }
}

void UI_Player::update() {
    HeroController* hero = player.get();
    if (!hero) {
        return;
    }
    // Copied each frame, ahead of the label throttle below, so that the score kept for a vanished
    // hero is the last one seen here and not up to 30 frames old.
    finalScore_ = hero->score;
    // The labels change on one frame in 30, about twice a second at 60 frames per second.
    if (engine().time().frameCount % 30 != 0) {
        return;
    }
    const std::string score = std::to_string(hero->score);
    if (txt_nameE) {
        txt_nameE->text = engine().settings().getString(names::keys::name);
    }
    if (txt_box) {
        txt_box->text = std::to_string(hero->boxCount);
    }
    if (txt_score) {
        txt_score->text = score;
    }
    if (txt_scoreE) {
        txt_scoreE->text = score;
    }
    engine::logInfo("ErSCOROOREEE" + score);
}

void UI_Player::bindHero(engine::Entity& hero) {
    player = hero.getComponent<HeroController>();
}

void UI_Player::showPartCount(int parts, int maxParts) {
    if (box_map) {
        box_map->text = std::to_string(parts) + "/" + std::to_string(maxParts);
    }
}

void UI_Player::showPing(int milliseconds) {
    if (txt_ping) {
        txt_ping->text = "ping:" + std::to_string(milliseconds);
    }
}

void UI_Player::heroDied(HeroDeath death) {
    invoke(names::calls::getEnd, balance::match::kEndPanelDelay);
    death_ = std::move(death);
    died_ = true;
}

void UI_Player::heroGone(const engine::Entity& hero, int finalScore) {
    const HeroController* shown = player.get();
    // Only the bound hero may set the final score; another vehicle's going is ignored. If the
    // reference is already empty, the value from the last update() stands.
    if (shown && &shown->entity() == &hero) {
        finalScore_ = finalScore;
    }
}

int UI_Player::playerScore() const {
    const HeroController* hero = player.get();
    // Works on both sides of the hero's end, so getEnd() need not know whether the hero still
    // exists when its delay is over.
    return hero ? hero->score : finalScore_;
}

void UI_Player::getEnd() {
    const int score = playerScore();
    engine().settings().setInt(names::keys::score_online, score);
    engine::logInfo("addScore" + std::to_string(score));
    if (engine::Entity* panel = panel_end.get()) {
        panel->setActive(true);
    }
    // Scheduled even when there is no panel to show, so the match is still left.
    invoke(names::calls::getout, balance::match::kEndPanelSeconds);
}

void UI_Player::getout() {
    net::NetworkService::of(engine()).disconnect();
}

void UI_Player::delayReBox() {
    // Acts on the published HUD, which need not be the object it is called on.
    UI_Player* hud = In();
    if (hud && hud->obj_Rebox) {
        hud->obj_Rebox->setActive(true);
    }
}
