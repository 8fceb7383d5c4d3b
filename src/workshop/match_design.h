// The design a match starts the player's hero with, and the lobby's switch "MY DESIGN" that
// chooses between it and the bare core. The switch is stored ("mydesign"); never set, it is on
// when a design is stored and off before. Bots keep the template, whatever the switch says.
#pragma once

#include <string>

#include "core/vehicle_design.h"

namespace engine {
class SettingsStore;
}

namespace workshop {

bool designSwitchOn(const engine::SettingsStore& store);
void setDesignSwitch(engine::SettingsStore& store, bool on);

struct MatchDesign {
    VehicleDesign design;    // empty: the bare core
    std::string bareBecause; // why the hero starts bare (empty when the design is used)
};

// The stored design when the switch is on and the design keeps the rules within the player's
// budget (what the workshop would let it cost now, which is never less than what it was saved
// under); else the bare core. Stored parts that cannot stand in a match are left out (standing
// off the grid's cells or on the core, a cell taken twice), and a design of more parts than a
// vehicle holds keeps its first ones; each such change is logged, and so is a bare start's
// cause.
MatchDesign designForMatch(const engine::SettingsStore& store);

} // namespace workshop
