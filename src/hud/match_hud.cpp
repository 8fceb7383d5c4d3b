/*
 * Shows the bound hero's figures during a match and runs its ending. bindHero supplies the hero
 * that update reads; heroDied then schedules showEndPanel, which opens the panel and schedules
 * leaveMatch. A lost connection opens the panel directly instead. finalScore_ carries the score
 * past the hero's removal, and panelShown_ stops update from rewriting the panel's labels.
 */
#include "hud/match_hud.h"

#include <algorithm>
#include <string>
#include <utility>

#include "balance/balance.h"
#include "core/board_preview_port.h"
#include "core/names.h"
#include "hero/hero_controller.h"
#include "hud/end_summary.h"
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

// invoke and cancelInvoke refer to these methods by name, so the names used there must match the
// entries here.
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
    // Copied on every update with a hero, so heroScore still has the latest value seen here if the
    // hero disappears.
    finalScore_ = shownHero->score;
    // The part counter follows every part added or lost, not only the hero's periodic refresh.
    if (const engine::Entity* holder = shownHero->partHolder.get();
        holder && (holder->childCount() != shownParts_ || shownHero->maxParts != shownMaxParts_)) {
        showPartCount(holder->childCount(), shownHero->maxParts);
    }
    // The remaining labels are refreshed on every 30th frame only, twice a second at 60 frames per
    // second.
    if (engine().time().frameCount % 30 != 0) {
        return;
    }
    const std::string score = std::to_string(shownHero->score);
    // Once the end panel is open its labels keep what they were written with.
    if (endNameLabel && !panelShown_) {
        endNameLabel->text = engine().settings().getString(names::keys::name);
    }
    if (boxLabel) {
        boxLabel->text = std::to_string(shownHero->boxCount);
    }
    if (scoreLabel) {
        scoreLabel->text = score;
    }
    if (endScoreLabel && !panelShown_) {
        endScoreLabel->text = score;
    }
    engine::logInfo("ErSCOROOREEE" + score);
}

// boundAt_ is the start from which a lost connection measures the time lived, and bound_ lets
// onDisconnected ignore a connection that ends before there was a hero.
void MatchHud::bindHero(engine::Entity& heroEntity) {
    hero = heroEntity.getComponent<HeroController>();
    bound_ = true;
    boundAt_ = engine().time().time;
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

// The panel opens only after kEndPanelDelay. The death is kept until then, as openEndPanel reads
// it at that point.
void MatchHud::heroDied(HeroDeath death) {
    invoke(names::calls::getEnd, balance::match::kEndPanelDelay);
    if (BoardPreviewPort* board = engine::findPort<BoardPreviewPort>(engine())) {
        board->prepareBoard();
    }
    death_ = std::move(death);
    died_ = true;
}

// Takes the score only from the hero on show; another vehicle's removal leaves finalScore_ alone.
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
    openEndPanel(false);
    invoke(names::calls::getout, balance::match::kEndPanelSeconds);
    leaveAt_ = engine().time().time + balance::match::kEndPanelSeconds;
}

void MatchHud::onDisconnected(net::DisconnectCause cause) {
    // Nothing to report when the client itself disconnected, when no hero was ever bound, or when
    // the panel is already open.
    if (cause == net::DisconnectCause::DisconnectByClient || !bound_ || panelShown_) {
        return;
    }
    // A death may have left showEndPanel pending. Without the cancel it would open the panel a
    // second time and schedule leaving a match whose connection has already gone.
    cancelInvoke(names::calls::getEnd);
    openEndPanel(true);
}

void MatchHud::openEndPanel(bool connectionLost) {
    engine::Engine& e = engine();
    const int score = heroScore();
    finalScore_ = score;
    e.settings().setInt(names::keys::score_online, score);
    engine::logInfo("addScore" + std::to_string(score));
    if (endScoreLabel) {
        endScoreLabel->text = std::to_string(score);
    }
    if (endNameLabel) {
        endNameLabel->text = e.settings().getString(names::keys::name);
    }
    engine::Entity* panel = endPanel.get();
    if (EndSummary* summary = panel ? panel->getComponent<EndSummary>() : nullptr) {
        // A death comes before a lost connection: if the connection goes during the delay after
        // the hero died, the panel still names the killer.
        if (died_) {
            summary->showDeath(death_);
        } else if (connectionLost) {
            summary->showLostConnection(static_cast<float>(e.time().time - boundAt_));
        }
    }
    panelShown_ = true;
    if (panel) {
        panel->setActive(true);
    }
}

// Gives -1 while leaveAt_ is negative, otherwise the time left, never below 0: with leaveAt_ at
// 100, a clock of 97.5 gives 2.5 and one of 101 gives 0.
double MatchHud::secondsUntilLeaving() const {
    return leaveAt_ < 0 ? -1 : std::max(0.0, leaveAt_ - engine().time().time);
}

void MatchHud::leaveMatch() {
    net::NetworkService::of(engine()).disconnect();
}

// Static, so callers need no HUD of their own; without a current HUD or a notice it does nothing.
void MatchHud::showRebuildNotice() {
    MatchHud* hud = current();
    if (hud && hud->rebuildNotice) {
        hud->rebuildNotice->setActive(true);
    }
}
