#include "hud/purchase_bar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "hero/hero_controller.h"
#include "hud/match_hud.h"
#include "platform/engine/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"

void PurchaseBar::start() {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        state_[i].captions.clear();
        if (ui::Button* b = buttons[i].get()) {
            state_[i].authoredX = b->anchoredPosition.x;
            for (engine::Entity* child : b->entity().children()) {
                // Labels deeper than the button's direct children are not collected, and so are
                // not dimmed.
                if (auto* label = child->getComponent<ui::Label>()) {
                    state_[i].captions.push_back({label, label->color});
                }
            }
        }
    }
}

void PurchaseBar::update() {
    const MatchHud* hud = MatchHud::current();
    HeroController* hero = hud ? hud->hero.get() : nullptr;
    if (hero != hero_.get()) {
        // A new hero: only its presses from now on flash.
        hero_ = hero;
        for (std::size_t i = 0; i < state_.size(); ++i) {
            state_[i].refusalsSeen = hero ? hero->refusedPurchases(static_cast<int>(i) + 1) : 0;
        }
    }
    // The vehicle is gone (destroyed, or taken out of the match some other way).
    hadHero_ = hadHero_ || hero;
    const bool dead = (hud && hud->death()) || (hadHero_ && !hero);
    const int touch = hud && hud->phoneControls ? 1 : 0;
    if (touch != namedFor_) {
        namedFor_ = touch;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (ui::Label* name = names[i].get()) {
                const char* part = balance::purchases[i].label;
                name->text = touch ? std::string(part) : std::to_string(i + 1) + "  " + part;
            }
        }
    }
    const double now = engine().time().time;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        ButtonState& s = state_[i];
        const int choice = static_cast<int>(i) + 1;
        if (hero && hero->refusedPurchases(choice) != s.refusalsSeen) {
            s.refusalsSeen = hero->refusedPurchases(choice);
            s.flashedAt = now;
        }
        s.flash =
            s.flashedAt < 0
                ? 1.0f
                : std::clamp(static_cast<float>(now - s.flashedAt) / kFlashSeconds, 0.0f, 1.0f);
        // Before the hero has started the bar looks as authored; once the player's vehicle is
        // destroyed nothing can be bought, and the whole bar says so.
        s.dimmed = dead || (hero && hero->score < balance::purchases[i].buttonPrice);

        ui::Button* b = buttons[i].get();
        if (!b) {
            continue;
        }
        b->color = s.dimmed ? render::Color{kDimmedShade, kDimmedShade, kDimmedShade + 0.05f, 0.85f}
                            : render::Color{};
        if (ui::Image* cover = flashes[i].get()) {
            cover->color.a = kFlashAlpha * (1 - s.flash);
        }
        // A short decaying shake, three swings, back to the authored place at its end.
        b->anchoredPosition.x =
            s.authoredX +
            (s.flash < 1 ? kShake * (1 - s.flash) * std::sin(s.flash * 6 * 3.14159265f) : 0.0f);
        for (const Caption& c : s.captions) {
            if (ui::Label* label = c.label.get()) {
                label->color = render::withAlpha(c.authored, c.authored.a * (s.dimmed ? 0.6f : 1));
            }
        }
    }
}
