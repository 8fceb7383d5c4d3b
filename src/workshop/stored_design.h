// The stored design read as data, outside the workshop: "slot0" holds the number of parts N,
// part i (in the part holder's child order) is kept under "slot0_" + i + "name" (its
// template's name), "px", "py", "pz" (its position in the part holder) and "rx", "ry", "rz"
// (its rotation as Euler angles in degrees). The workshop writes and rebuilds it
// (design_storage.cpp); a match starts the player's hero with it (match_design.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/vehicle_design.h"

namespace engine {
class SettingsStore;
}

namespace workshop {

// More parts than a design can sensibly hold: a stored count above it is damaged data, and
// reading stops there.
inline constexpr int kMostStoredParts = 1024;

// The key of one field ("name", "px", "py", "pz", "rx", "ry", "rz") of stored part `index`.
std::string storedPartKey(int index, std::string_view field);

// A design of at least one part is stored.
bool hasStoredDesign(const engine::SettingsStore& store);

struct StoredDesign {
    VehicleDesign design;
    // The stored parts left out, each with why: a part stands on a whole cell of the part
    // holder, turned by quarter turns about the core's axis (so the workshop places every one).
    std::vector<std::string> leftOut;
};

// The stored design as parts on cells with quarter turns, in stored order. Names are taken as
// they are stored: whether they name parts is the design's rules' business (designFault).
StoredDesign readStoredDesign(const engine::SettingsStore& store);

} // namespace workshop
