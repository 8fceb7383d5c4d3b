// The match HUD: the local player's score, boxes, ping and part counter, the on-screen
// controls on phones, and the end of the player's match (the end panel 2 s after the hero's
// death, leaving the network service 60 s later).
#pragma once

#include <string>
#include <utility>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

class Player_Control;
namespace ui {
class Label;
}

class UI_Player : public engine::Component {
public:
    static UI_Player* In();

    engine::Ref<Player_Control> player;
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

    // The hero's score while it lives, and its value at its death afterwards.
    int playerScore() const;
    void rememberFinalScore(int score) { finalScore_ = score; }

    // How the local player's hero died, for the end panel: told by the hero at its death.
    struct Death {
        std::string killer; // the shooter's name
        bool killerIsBot = false;
        float livedSeconds = 0;
    };
    void rememberDeath(Death death) {
        death_ = std::move(death);
        died_ = true;
    }
    // Empty (nullptr) while the hero lives.
    const Death* death() const { return died_ ? &death_ : nullptr; }

private:
    int finalScore_ = 0;
    Death death_;
    bool died_ = false;
};
