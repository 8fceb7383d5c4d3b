#include "hud/opening_hint.h"

#include <algorithm>

#include "hero/hero_controller.h"
#include "hud/match_hud.h"
#include "platform/engine/engine.h"
#include "platform/ui/label.h"

void OpeningHint::start() {
    shownAt_ = engine().time().time;
    auto* label = getComponent<ui::Label>();
    const MatchHud* hud = MatchHud::current();
    if (label && hud && hud->phoneControls) {
        label->text =
            "Hold the arrows to steer  -  drive over boxes to grow  -  tap a part to buy it";
    }
}

void OpeningHint::update() {
    auto* label = getComponent<ui::Label>();
    if (!label) {
        return;
    }
    const double now = engine().time().time;
    if (fadeFrom_ < 0) {
        const MatchHud* hud = MatchHud::current();
        const HeroController* hero = hud ? hud->hero.get() : nullptr;
        if (hero && boxesAtFirstSight_ < 0) {
            boxesAtFirstSight_ = hero->boxCount;
        } else if (hero && hero->boxCount > boxesAtFirstSight_) {
            fadeFrom_ = now; // the first pickup: the player has found out how to grow
        } else if (!hero && boxesAtFirstSight_ >= 0) {
            fadeFrom_ = now; // the vehicle is gone: the help has nothing left to help with
        }
        if (fadeFrom_ < 0 && now - shownAt_ >= kLongestSeconds) {
            fadeFrom_ = shownAt_ + kLongestSeconds;
        }
    }
    const float fade =
        fadeFrom_ < 0 ? 0.0f
                      : std::clamp(static_cast<float>(now - fadeFrom_) / kFadeSeconds, 0.0f, 1.0f);
    label->color.a = 1 - fade;
    if (fade >= 1) {
        entity().setActive(false);
    }
}
