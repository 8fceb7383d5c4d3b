/*
 * Shows the badge only while the HeroController on the same entity marks a bot, and places it
 * again when the name label's text changes.
 */
#include "hero/bot_mark.h"

#include "hero/hero_controller.h"
#include "platform/engine/engine.h"
#include "platform/render/text_estimate.h"
#include "platform/ui/label.h"

void BotMark::lateUpdate() {
    if (!engine().drawsFrames()) {
        return; // the badge only matters in a drawn frame; it is put right at the next one
    }
    ui::Widget* badge = mark.get();
    if (!badge) {
        return;
    }
    const HeroController* hero = getComponent<HeroController>();
    const bool bot = hero && hero->isBot;
    if (badge->entity().activeSelf() != bot) {
        badge->entity().setActive(bot);
    }
    const ui::Label* label = name.get();
    // An empty name equals the initial placedFor_, so placed_ is what lets the first placement
    // through.
    if (!bot || !label || (placed_ && placedFor_ == label->text)) {
        return;
    }
    const float textWidth =
        render::EstimatedTextMeasurer{}.width(label->text, label->fontSize, label->bold);
    // Centre to centre: a text 80 wide and a badge 40 wide give 40 + 10 + 20 = 70.
    badge->anchoredPosition.x = textWidth / 2 + kGap + badge->sizeDelta.x / 2;
    placedFor_ = label->text;
    placed_ = true;
}
