// The rules a vehicle design keeps, drawn from the numbers: the catalogue's parts at their
// workshop prices, the cells of the workshop's grid around the core, the vehicle's part cap,
// within a budget. The match's start from a stored design and the room host's check of one
// both read them here, so that a design the game sends is one the host takes.
#pragma once

#include <string_view>

#include "balance/balance.h"
#include "core/vehicle_design.h"

namespace balance {

// The workshop price of the part template of that name; -1 for a name that is no part.
inline int partPoints(std::string_view name) {
    auto find = [name](const auto& parts) {
        for (const PartDef& def : parts) {
            if (name == def.name) {
                return def.points;
            }
        }
        return -1;
    };
    for (const int points : {find(boxes), find(jets), find(guns), find(armors)}) {
        if (points >= 0) {
            return points;
        }
    }
    return -1;
}

// The limits of a design that may cost `budget` points. The grid's cells are whole
// coordinates under the grid's parent, which stands at (robotX, robotY) from the core.
inline DesignLimits designLimits(int budget) {
    const WorkshopDef& w = workshop;
    DesignLimits limits;
    limits.budget = budget;
    limits.maxParts = hero.maxParts;
    limits.minX = static_cast<int>(w.robotX) + w.gridFirstColumn;
    limits.maxX = static_cast<int>(w.robotX) + w.gridLastColumn;
    limits.maxY = static_cast<int>(w.robotY) + w.gridTopRow;
    limits.minY = limits.maxY - (w.gridRows - 1);
    limits.pointsOf = partPoints;
    return limits;
}

} // namespace balance
