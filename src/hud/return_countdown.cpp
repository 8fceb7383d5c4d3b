/*
 * Rewrites the label on its own entity each frame from the match HUD's remaining time, blank while
 * that is negative.
 */
#include "hud/return_countdown.h"

#include <cmath>
#include <string>

#include "hud/match_hud.h"
#include "platform/ui/label.h"

void ReturnCountdown::update() {
    auto* label = getComponent<ui::Label>();
    const MatchHud* hud = MatchHud::current();
    if (!label || !hud) {
        return;
    }
    // Rounded up: 41.2 s left reads 42.
    const double left = hud->secondsUntilLeaving();
    label->text = left < 0 ? std::string()
                           : "back to the lobby in " +
                                 std::to_string(static_cast<int>(std::ceil(left))) + " s";
}
