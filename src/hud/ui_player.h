// The match HUD: the local player's score, boxes, ping and part counter, the on-screen
// controls on phones, and the end of the player's match (the end panel 2 s after the hero's
// death, leaving the network service 60 s later). It is the hero's match HUD port, published
// at its start.
#pragma once

#include "core/match_hud_port.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"

class HeroController;
namespace ui {
class Label;
}

class UI_Player : public engine::Component, public MatchHudPort {
public:
    static UI_Player* In();

    engine::Ref<HeroController> player;
    engine::Ref<engine::Entity> panel_end;
    engine::Ref<ui::Label> txt_score;
    engine::Ref<ui::Label> txt_box;
    engine::Ref<ui::Label> txt_ping;
    engine::Ref<ui::Label> txt_scoreE;
    engine::Ref<ui::Label> txt_nameE;
    engine::Ref<ui::Label> box_map;
    engine::Ref<engine::Entity> obj_Rebox;
    bool mobile = false;

    void start() override;
    void update() override;
    const engine::MethodTable& methodTable() const override;

    void getEnd();
    void getout();
    void delayReBox();

    // The match HUD port.
    void bindHero(engine::Entity& hero) override;
    bool touchControls() const override { return mobile; }
    void showPartCount(int parts, int maxParts) override;
    void showPing(int milliseconds) override;
    // The end panel 2 s later; the death is kept for it.
    void heroDied(HeroDeath death) override;
    void heroGone(const engine::Entity& hero, int finalScore) override;

    // The hero's score while it lives, and its value at its death afterwards.
    int playerScore() const;
    // How the local player's hero died; empty (nullptr) while it lives.
    const HeroDeath* death() const { return died_ ? &death_ : nullptr; }

private:
    int finalScore_ = 0;
    HeroDeath death_;
    bool died_ = false;
};
