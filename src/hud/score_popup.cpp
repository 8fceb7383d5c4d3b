/*
 * Compares the hero's score with the one seen a frame earlier and restarts the popup on a rise; a
 * newer gain replaces the text still fading.
 */
#include "hud/score_popup.h"

#include <algorithm>
#include <string>

#include "hero/hero_controller.h"
#include "hud/match_hud.h"
#include "platform/engine/engine.h"
#include "platform/ui/label.h"

void ScorePopup::update() {
    ui::Label* text = label.get();
    const MatchHud* hud = MatchHud::current();
    const HeroController* hero = hud ? hud->hero.get() : nullptr;
    if (!text) {
        return;
    }
    // Taken once, before the rise below moves the label, or each frame would climb from the last.
    if (!hasBase_) {
        baseY_ = text->anchoredPosition.y;
        hasBase_ = true;
    }
    const double now = engine().time().time;
    if (hero) {
        // -1 keeps the first score seen from popping up as a gain.
        if (lastScore_ >= 0 && hero->score > lastScore_) {
            text->text = "+" + std::to_string(hero->score - lastScore_);
            shownAt_ = now;
        }
        lastScore_ = hero->score;
    }
    const float t =
        shownAt_ < 0 ? 1.0f : std::clamp(static_cast<float>(now - shownAt_) / kSeconds, 0.0f, 1.0f);
    text->color.a = 1 - t;
    text->anchoredPosition.y = baseY_ + kRise * t;
}
