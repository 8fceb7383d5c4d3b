// The end panel's account of the death, beside the final score: who destroyed the local
// player's vehicle (a bot marked as one) and how long the vehicle lived. It reads what the
// hero told the HUD at its death; until then its labels keep their authored texts.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace ui {
class Label;
}

class EndSummary : public engine::Component {
public:
    engine::Ref<ui::Label> killerLabel;
    engine::Ref<ui::Label> livedLabel;

    void update() override;

    // "m:ss", whole seconds, rounded down.
    static std::string livedText(float seconds);
    // The killer's name, "(bot)" after a bot's; "-" when the shooter had no name.
    static std::string killerText(const std::string& name, bool isBot);
};
