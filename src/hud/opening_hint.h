// A line of help at the start of a match — how to steer, grow and buy — that fades away after
// a few seconds. It words itself for the controls the HUD chose (mouse or on-screen buttons).
#pragma once

#include "content/balance/balance.h"
#include "platform/engine/component.h"

class OpeningHint : public engine::Component {
public:
    static constexpr float kShownSeconds = balance::hud.hintSeconds;
    static constexpr float kFadeSeconds = balance::hud.hintFadeSeconds;

    void start() override;
    void update() override;

private:
    double shownAt_ = 0;
};
