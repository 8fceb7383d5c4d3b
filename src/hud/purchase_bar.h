// The purchase bar's looks, read from the local player's hero: a button whose price the
// score does not reach is dimmed (it still takes presses, so that a press can be refused),
// and a key or button press refused for its price flashes a red cover over that button and
// shakes it for a moment. Once the player's vehicle is gone the whole bar is dimmed.
// Visual only: what a press buys is the hero's business.
#pragma once

#include <array>
#include <vector>

#include "balance/balance.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/render/color.h"

class HeroController;
namespace ui {
class Button;
class Image;
class Label;
} // namespace ui

class PurchaseBar : public engine::Component {
public:
    static constexpr float kFlashSeconds = balance::hud.refusalFlashSeconds;
    static constexpr float kDimmedShade = balance::hud.unaffordableShade;
    static constexpr float kShake = balance::hud.refusalShake; // reference pixels
    static constexpr float kFlashAlpha = 0.75f;                // of the cover, at a refusal

    std::array<engine::Ref<ui::Button>, 6> buttons; // "btnB1" to "btnB6", in choice order
    // The part each button buys, after its key ("1  Jet") on a keyboard; on a touch screen,
    // where there are no keys, the part alone. Its price is a caption of its own.
    std::array<engine::Ref<ui::Label>, 6> names;
    // A red cover over each button, under its captions, seen only while it flashes.
    std::array<engine::Ref<ui::Image>, 6> flashes;

    void start() override;
    void update() override;

    // Choice 1 to 6: the button is drawn as not affordable / as refusing a press.
    bool dimmed(int choice) const { return state_[index(choice)].dimmed; }
    bool flashing(int choice) const { return state_[index(choice)].flash < 1; }

private:
    struct Caption {
        engine::Ref<ui::Label> label;
        render::Color authored;
    };
    struct ButtonState {
        std::vector<Caption> captions;
        float authoredX = 0;
        int refusalsSeen = 0;
        double flashedAt = -1;
        float flash = 1; // 0 at a refusal, 1 once its flash is over
        bool dimmed = false;
    };
    static std::size_t index(int choice) { return static_cast<std::size_t>(choice - 1); }

    std::array<ButtonState, 6> state_;
    engine::Ref<HeroController> hero_; // the hero whose refusals refusalsSeen counts
    bool hadHero_ = false;             // a hero has been shown in this match
    int namedFor_ = -1;                // 1: the names are worded for touch, 0: for keys
};
