// A line of help at the start of a match — how to steer, grow and buy — that stays until the
// local player's first pickup (its box count rises), the end of its vehicle, or at most a
// while, then fades away. It
// words itself for the controls the HUD chose (mouse or on-screen buttons).
#pragma once

#include "balance/balance.h"
#include "platform/engine/component.h"

class OpeningHint : public engine::Component {
public:
    static constexpr float kLongestSeconds = balance::hud.hintSeconds;
    static constexpr float kFadeSeconds = balance::hud.hintFadeSeconds;

    void start() override;
    void update() override;

private:
    double shownAt_ = 0;
    double fadeFrom_ = -1; // when the fade began; -1: not yet
    int boxesAtFirstSight_ = -1;
};
