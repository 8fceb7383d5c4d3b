// Help at the start of a match — how to steer, grow and buy — that stays until the local
// player's first pickup (its box count rises), the end of its vehicle, or at most a while,
// then fades away. It words itself for the controls the HUD chose (mouse or on-screen
// buttons), stands above the turn buttons when they show, and takes two lines where its
// widget (kept within the screen's width) has no room for one.
#pragma once

#include "balance/balance.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace ui {
class Label;
}

class OpeningHint : public engine::Component {
public:
    static constexpr float kLongestSeconds = balance::hud.hintSeconds;
    static constexpr float kFadeSeconds = balance::hud.hintFadeSeconds;
    // Reference pixels the help needs on one line at its font size.
    static constexpr float kOneLineWidth = 900;

    engine::Ref<ui::Label> upper, lower; // a single line is the lower one
    float keyboardOffset = 94;           // above the bottom, clear of the purchase bar
    float touchOffset = 250;             // clear of the turn buttons too

    void start() override;
    void update() override;

private:
    void layOut();
    void fade(float alpha);

    bool touch_ = false;
    double shownAt_ = 0;
    double fadeFrom_ = -1; // when the fade began; -1: not yet
    int boxesAtFirstSight_ = -1;
};
