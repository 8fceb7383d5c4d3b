/*
 * Runs the opening help through two phases, shown and fading, told apart by fadeFrom_, which is
 * negative until the fade begins and is not reset afterwards. Each update lays the text out again,
 * looks for a reason to start fading, then derives the opacity from the time since fadeFrom_ and
 * switches the entity off once nothing is visible.
 */
#include "hud/opening_hint.h"

#include <algorithm>

#include "hero/hero_controller.h"
#include "hud/match_hud.h"
#include "platform/engine/engine.h"
#include "platform/ui/label.h"
#include "platform/ui/widget.h"

namespace {

// How to steer, then how to grow and buy.
struct Help {
    const char* steer;
    const char* rest;
};
constexpr Help kMouse{"Steer with the mouse", "drive over boxes to grow  -  keys 1 to 6 buy parts"};
constexpr Help kTouch{"Hold the arrows to steer",
                      "drive over boxes to grow  -  tap a part to buy it"};

} // namespace

void OpeningHint::start() {
    shownAt_ = engine().time().time;
    const MatchHud* hud = MatchHud::current();
    // Read only here: if no HUD is published yet, the mouse wording stays for good.
    touch_ = hud && hud->phoneControls;
    layOut();
}

void OpeningHint::layOut() {
    auto* area = getComponent<ui::Widget>();
    ui::Label* top = upper.get();
    ui::Label* bottom = lower.get();
    if (!area || !top || !bottom) {
        return;
    }
    area->anchoredPosition.y = touch_ ? touchOffset : keyboardOffset;
    const Help& help = touch_ ? kTouch : kMouse;
    // The width is tested on each layout, so the text moves between one and two lines when the
    // widget is resized.
    if (area->sizeDelta.x >= kOneLineWidth) {
        top->text.clear();
        bottom->text = std::string(help.steer) + "  -  " + help.rest;
    } else {
        top->text = help.steer;
        bottom->text = help.rest;
    }
}

void OpeningHint::fade(float alpha) {
    for (ui::Label* line : {upper.get(), lower.get()}) {
        if (line) {
            line->color.a = alpha;
        }
    }
}

void OpeningHint::update() {
    layOut();
    const double now = engine().time().time;
    if (fadeFrom_ < 0) {
        const MatchHud* hud = MatchHud::current();
        const HeroController* hero = hud ? hud->hero.get() : nullptr;
        // The first count seen is the baseline, so boxes the hero already has do not pass for a
        // pickup: with 3 at first sight, the fade waits for 4. A baseline still at -1 also tells a
        // hero not yet bound from one that is gone.
        if (hero && boxesAtFirstSight_ < 0) {
            boxesAtFirstSight_ = hero->boxCount;
        } else if (hero && hero->boxCount > boxesAtFirstSight_) {
            fadeFrom_ = now; // the first pickup: the player has found out how to grow
        } else if (!hero && boxesAtFirstSight_ >= 0) {
            fadeFrom_ = now; // the vehicle is gone: the help has nothing left to help with
        }
        if (fadeFrom_ < 0 && now - shownAt_ >= kLongestSeconds) {
            // Counted from the deadline, not from now, so a late frame does not prolong the help:
            // noticed 0.1 s late, the fade is already 0.1 s in.
            fadeFrom_ = shownAt_ + kLongestSeconds;
        }
    }
    const float faded =
        fadeFrom_ < 0 ? 0.0f
                      : std::clamp(static_cast<float>(now - fadeFrom_) / kFadeSeconds, 0.0f, 1.0f);
    fade(1 - faded);
    if (faded >= 1) {
        entity().setActive(false);
    }
}
