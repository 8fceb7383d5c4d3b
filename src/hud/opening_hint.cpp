#include "hud/opening_hint.h"

#include <algorithm>

#include "hud/ui_player.h"
#include "platform/engine/engine.h"
#include "platform/ui/label.h"

void OpeningHint::start() {
    shownAt_ = engine().time().time;
    auto* label = getComponent<ui::Label>();
    const UI_Player* hud = UI_Player::In();
    if (label && hud && hud->mobile) {
        label->text =
            "Hold the arrows to steer  -  drive over boxes to grow  -  tap a part to buy it";
    }
}

void OpeningHint::update() {
    auto* label = getComponent<ui::Label>();
    if (!label) {
        return;
    }
    const float shown = static_cast<float>(engine().time().time - shownAt_);
    const float fade = std::clamp((shown - kShownSeconds) / kFadeSeconds, 0.0f, 1.0f);
    label->color.a = 1 - fade;
    if (fade >= 1) {
        entity().setActive(false);
    }
}
