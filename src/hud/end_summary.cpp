/*
 * Turns the end of a match into four label texts. showDeath and showLostConnection choose the
 * wording, and both go through show, which formats the time and skips labels that are not set.
 */
#include "hud/end_summary.h"

#include <cmath>

#include "core/match_hud_port.h"
#include "platform/ui/label.h"

// Zero and negative times give "0:00". 125.9 seconds become 125, shown as "2:05"; there is no
// hours part, so an hour reads "60:00".
std::string EndSummary::livedText(float seconds) {
    const long long whole = seconds > 0 ? static_cast<long long>(std::floor(seconds)) : 0;
    const long long s = whole % 60;
    return std::to_string(whole / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

// The dash is put in before the mark, so a nameless bot reads "- (bot)".
std::string EndSummary::killerText(const std::string& name, bool isBot) {
    const std::string shown = name.empty() ? "-" : name;
    return isBot ? shown + " (bot)" : shown;
}

void EndSummary::showDeath(const HeroDeath& death) {
    show(kDestroyedTitle, kDestroyedByCaption, killerText(death.killer, death.killerIsBot),
         death.livedSeconds);
}

void EndSummary::showLostConnection(float livedSeconds) {
    show(kLostTitle, kLostCaption, kLostCause, livedSeconds);
}

void EndSummary::show(const char* title, const char* caption, const std::string& ender,
                      float lived) {
    if (ui::Label* l = titleLabel.get()) {
        l->text = title;
    }
    if (ui::Label* l = killerCaptionLabel.get()) {
        l->text = caption;
    }
    if (ui::Label* l = killerLabel.get()) {
        l->text = ender;
    }
    if (ui::Label* l = livedLabel.get()) {
        l->text = livedText(lived);
    }
}
