/*
 * Ties the stored design choice to a button and its light: the settings store holds the state and
 * the component keeps no copy, so each query reads it afresh and each press writes it, then
 * redraws.
 */
#include "scenes/design_switch.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "workshop/match_design.h"
#include "workshop/stored_design.h"

namespace {

constexpr render::Color kLit{0.35f, 0.95f, 0.45f, 1};
constexpr render::Color kUnlit{0.25f, 0.28f, 0.33f, 1};

} // namespace

void DesignSwitch::start() {
    show();
}

bool DesignSwitch::on() const {
    const engine::SettingsStore& store = engine().settings();
    return workshop::hasStoredDesign(store) && workshop::designSwitchOn(store);
}

void DesignSwitch::toggle() {
    engine::SettingsStore& store = engine().settings();
    if (!workshop::hasStoredDesign(store)) {
        return; // greyed: nothing to drive yet
    }
    // on() still reads the old choice here, so its negation is the new one; the log and show()
    // below read the store again.
    workshop::setDesignSwitch(store, !on());
    engine::logInfo(std::string("lobby: \"") + kCaption + "\" " + (on() ? "on" : "off"));
    show();
}

void DesignSwitch::show() {
    if (ui::Button* b = button.get()) {
        b->interactable = workshop::hasStoredDesign(engine().settings());
    }
    if (ui::Image* l = light.get()) {
        l->color = on() ? kLit : kUnlit;
    }
}
