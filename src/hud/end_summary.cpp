#include "hud/end_summary.h"

#include <cmath>

#include "hud/match_hud.h"
#include "platform/ui/label.h"

std::string EndSummary::livedText(float seconds) {
    const long long whole = seconds > 0 ? static_cast<long long>(std::floor(seconds)) : 0;
    const long long s = whole % 60;
    return std::to_string(whole / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

std::string EndSummary::killerText(const std::string& name, bool isBot) {
    const std::string shown = name.empty() ? "-" : name;
    return isBot ? shown + " (bot)" : shown;
}

void EndSummary::update() {
    const MatchHud* hud = MatchHud::current();
    const HeroDeath* death = hud ? hud->death() : nullptr;
    if (!death) {
        return;
    }
    if (ui::Label* killer = killerLabel.get()) {
        killer->text = killerText(death->killer, death->killerIsBot);
    }
    if (ui::Label* lived = livedLabel.get()) {
        lived->text = livedText(death->livedSeconds);
    }
}
