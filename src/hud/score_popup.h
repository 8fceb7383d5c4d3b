// Feedback on the HUD: when the local player's score goes up (a pickup, a kill), a "+N" rises
// beside the score and fades. Visual only; the HUD's own labels keep their refresh rules.
#pragma once

#include "balance/balance.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace ui {
class Label;
}

class ScorePopup : public engine::Component {
public:
    static constexpr float kSeconds = balance::hud.popupSeconds;
    static constexpr float kRise = balance::hud.popupRise; // reference pixels

    engine::Ref<ui::Label> label; // the rising text, a child of the HUD

    void update() override;

private:
    int lastScore_ = -1;
    double shownAt_ = -1;
    float baseY_ = 0;
    bool hasBase_ = false;
};
