// The end panel's account of how the player's match ended, beside the final score: its title,
// who destroyed the local player's vehicle (a bot marked as one) and how long the vehicle
// lived; or, when the connection went first, that it did. The match HUD writes it once, from
// the values of that moment, as it opens the panel; until then the labels keep their authored
// texts, which are never shown.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

struct HeroDeath;
namespace ui {
class Label;
}

class EndSummary : public engine::Component {
public:
    engine::Ref<ui::Label> titleLabel;
    engine::Ref<ui::Label> killerCaptionLabel;
    engine::Ref<ui::Label> killerLabel;
    engine::Ref<ui::Label> livedLabel;

    // The vehicle was destroyed.
    void showDeath(const HeroDeath& death);
    // The connection went while the vehicle was in play, `livedSeconds` after its start.
    void showLostConnection(float livedSeconds);

    // "m:ss", whole seconds, rounded down.
    static std::string livedText(float seconds);
    // The killer's name, "(bot)" after a bot's; "-" when the shooter had no name.
    static std::string killerText(const std::string& name, bool isBot);

    static constexpr const char* kDestroyedTitle = "DESTROYED";
    static constexpr const char* kDestroyedByCaption = "DESTROYED BY";
    static constexpr const char* kLostTitle = "CONNECTION LOST";
    static constexpr const char* kLostCaption = "ENDED BY";
    static constexpr const char* kLostCause = "lost connection";

private:
    void show(const char* title, const char* caption, const std::string& ender, float lived);
};
