// The match HUD: the local player's score, boxes, ping and part counter, the on-screen
// controls on phones, and the end of the player's match (the end panel 2 s after the hero's
// death, leaving the network service 60 s later). It is the hero's match HUD port, published
// at its start. The end panel's labels (the final score, the name, how the match ended) are
// written from the values of that moment as it opens, so that they, the score server and the
// leaderboard all take the same final score. A connection lost during the match opens the
// panel at once with what the HUD knew (the match room goes back to the lobby soon after).
#pragma once

#include "core/match_hud_port.h"
#include "platform/engine/object.h"
#include "platform/net/net_behaviour.h"

class HeroController;
namespace ui {
class Label;
}

class MatchHud : public net::NetBehaviour, public MatchHudPort {
public:
    static MatchHud* current();

    engine::Ref<HeroController> hero; // the local player's hero, once it has bound itself
    engine::Ref<engine::Entity> endPanel;
    engine::Ref<ui::Label> scoreLabel;
    engine::Ref<ui::Label> boxLabel;
    engine::Ref<ui::Label> pingLabel;
    engine::Ref<ui::Label> endScoreLabel; // on the end panel
    engine::Ref<ui::Label> endNameLabel;
    engine::Ref<ui::Label> partCountLabel; // parts on the hero "/" the most it can have
    engine::Ref<engine::Entity> rebuildNotice;
    bool phoneControls = false; // the on-screen steering buttons instead of the mouse

    void start() override;
    void update() override;
    const engine::MethodTable& methodTable() const override;

    void showEndPanel(); // "getEnd": the final score stored and shown
    void leaveMatch();   // "getout": the network service disconnected, which ends the match
    void showRebuildNotice();

    // The match HUD port.
    void bindHero(engine::Entity& heroEntity) override;
    bool touchControls() const override { return phoneControls; }
    void showPartCount(int parts, int maxParts) override;
    void showPing(int milliseconds) override;
    // The end panel 2 s later; the death is kept for it.
    void heroDied(HeroDeath death) override;
    void heroGone(const engine::Entity& heroEntity, int finalScore) override;

    // The connection went without this client asking: the end panel opens now.
    void onDisconnected(net::DisconnectCause cause) override;

    // The hero's score while it lives, and its value at its death afterwards.
    int heroScore() const;
    // Game seconds until the match lets go of its room on its own, counted from the end
    // panel; -1 before the panel shows.
    double secondsUntilLeaving() const;
    bool endPanelShown() const { return panelShown_; }
    // How the local player's hero died; empty (nullptr) while it lives.
    const HeroDeath* death() const { return died_ ? &death_ : nullptr; }

private:
    // The end panel's labels written from the values of now, the final score stored, the
    // panel shown.
    void openEndPanel(bool connectionLost);

    int finalScore_ = 0;
    int shownParts_ = -1; // what the part counter shows; -1: nothing yet
    int shownMaxParts_ = -1;
    double leaveAt_ = -1; // game time of "getout"; -1: not scheduled
    HeroDeath death_;
    bool died_ = false;
    bool bound_ = false; // a hero has been shown in this match
    double boundAt_ = 0; // game time the hero bound itself (its start)
    bool panelShown_ = false;
};
