#include "hud/match_hud.h"

#include <algorithm>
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

MatchHud* MatchHud::current() {
    engine::Engine* e = engine::Engine::currentOrNull();
    return e ? e->published<MatchHud>() : nullptr;
}

const engine::MethodTable& MatchHud::methodTable() const {
    static const engine::MethodTable table{
        engine::scheduled(std::string(names::calls::getEnd), &MatchHud::showEndPanel),
        engine::scheduled(std::string(names::calls::getout), &MatchHud::leaveMatch),
    };
    return table;
}

void MatchHud::start() {
    engine().publish(this);
    engine::publishPort<MatchHudPort>(engine(), *this);
    const device::Platform platform = device::current().platform();
    phoneControls = platform == device::Platform::Android || platform == device::Platform::IPhone;
    if (engine::Entity* controls = engine().findWithTag(names::tags::UICOntrol)) {
        controls->setActive(phoneControls);
    }
}

void MatchHud::update() {
    HeroController* shownHero = hero.get();
    if (!shownHero) {
        return;
    }
    finalScore_ = shownHero->score;
    // The part counter follows every part added or lost, not only the hero's periodic refresh.
    if (const engine::Entity* holder = shownHero->partHolder.get();
        holder && (holder->childCount() != shownParts_ || shownHero->maxParts != shownMaxParts_)) {
        showPartCount(holder->childCount(), shownHero->maxParts);
    }
    if (engine().time().frameCount % 30 != 0) {
        return;
    }
    const std::string score = std::to_string(shownHero->score);
    if (endNameLabel) {
        endNameLabel->text = engine().settings().getString(names::keys::name);
    }
    if (boxLabel) {
        boxLabel->text = std::to_string(shownHero->boxCount);
    }
    if (scoreLabel) {
        scoreLabel->text = score;
    }
    if (endScoreLabel) {
        endScoreLabel->text = score;
    }
    engine::logInfo("ErSCOROOREEE" + score);
}

void MatchHud::bindHero(engine::Entity& heroEntity) {
    hero = heroEntity.getComponent<HeroController>();
}

void MatchHud::showPartCount(int parts, int maxParts) {
    shownParts_ = parts;
    shownMaxParts_ = maxParts;
    if (partCountLabel) {
        partCountLabel->text = std::to_string(parts) + "/" + std::to_string(maxParts);
    }
}

void MatchHud::showPing(int milliseconds) {
    if (pingLabel) {
        pingLabel->text = "ping:" + std::to_string(milliseconds);
    }
}

void MatchHud::heroDied(HeroDeath death) {
    invoke(names::calls::getEnd, balance::match::kEndPanelDelay);
    death_ = std::move(death);
    died_ = true;
}

void MatchHud::heroGone(const engine::Entity& heroEntity, int finalScore) {
    const HeroController* shown = hero.get();
    if (shown && &shown->entity() == &heroEntity) {
        finalScore_ = finalScore;
    }
}

int MatchHud::heroScore() const {
    const HeroController* shown = hero.get();
    return shown ? shown->score : finalScore_;
}

void MatchHud::showEndPanel() {
    const int score = heroScore();
    engine().settings().setInt(names::keys::score_online, score);
    engine::logInfo("addScore" + std::to_string(score));
    if (engine::Entity* panel = endPanel.get()) {
        panel->setActive(true);
    }
    invoke(names::calls::getout, balance::match::kEndPanelSeconds);
    leaveAt_ = engine().time().time + balance::match::kEndPanelSeconds;
}

double MatchHud::secondsUntilLeaving() const {
    return leaveAt_ < 0 ? -1 : std::max(0.0, leaveAt_ - engine().time().time);
}

void MatchHud::leaveMatch() {
    net::NetworkService::of(engine()).disconnect();
}

void MatchHud::showRebuildNotice() {
    MatchHud* hud = current();
    if (hud && hud->rebuildNotice) {
        hud->rebuildNotice->setActive(true);
    }
}
