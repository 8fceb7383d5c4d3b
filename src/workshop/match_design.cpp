/*
 * Decides whether a match starts the hero with the stored design or with the bare core.
 * designForMatch passes the design through steps in a fixed order: the switch, the presence of a
 * design, single parts left out, the cut to the vehicle's size, and last the rules on what
 * remains. A step that fails ends in bare(), which logs the cause and returns it with an empty
 * design. The store is only read on this path; setDesignSwitch is what writes the switch.
 */
#include "workshop/match_design.h"

#include <set>
#include <utility>

#include "balance/design_limits.h"
#include "core/names.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "workshop/design_budget.h"
#include "workshop/stored_design.h"

namespace workshop {

// The key's presence is tested first because a stored 0 is a choice of the bare core, while a
// missing key follows the stored design. A value other than 0 counts as on.
bool designSwitchOn(const engine::SettingsStore& store) {
    if (store.hasKey(names::keys::mydesign)) {
        return store.getInt(names::keys::mydesign) != 0;
    }
    return hasStoredDesign(store);
}

void setDesignSwitch(engine::SettingsStore& store, bool on) {
    store.setInt(names::keys::mydesign, on ? 1 : 0);
}

namespace {

// Logs before the text is moved into the result.
MatchDesign bare(std::string because) {
    engine::logInfo("match: the hero starts bare: " + because);
    return {{}, std::move(because)};
}

} // namespace

MatchDesign designForMatch(const engine::SettingsStore& store) {
    if (!designSwitchOn(store)) {
        return bare("\"MY DESIGN\" is off");
    }
    if (!hasStoredDesign(store)) {
        return bare("no design is stored");
    }
    StoredDesign stored = readStoredDesign(store);
    const DesignLimits limits =
        balance::designLimits(designBudget(store.getInt(names::keys::pointmax)));
    // What a match cannot place, as the workshop shows the design: a name that is no part,
    // and parts on the core's cell or on a cell taken already.
    VehicleDesign design;
    // Starting with the core's cell lets one insert catch both cases. Parts at (1, 0), (1, 0) and
    // (0, 0): the first is kept, the second is on another part's cell, the third on the core's.
    std::set<std::pair<int, int>> taken{{0, 0}};
    for (DesignedPart& p : stored.design.parts) {
        const std::string which = "\"" + p.templateName + "\" at (" + std::to_string(p.x) + ", " +
                                  std::to_string(p.y) + ")";
        // Tested before the insert, so a name that is no part does not take a cell from a later
        // part.
        if (limits.pointsOf(p.templateName) < 0) {
            stored.leftOut.push_back(which + ": it names no part");
        } else if (!taken.insert({p.x, p.y}).second) {
            stored.leftOut.push_back(which + ": its cell is " +
                                     (p.x == 0 && p.y == 0 ? "the core's" : "another part's"));
        } else {
            design.parts.push_back(std::move(p));
        }
    }
    for (const std::string& why : stored.leftOut) {
        engine::logWarning("match: the design leaves out " + why);
    }
    // Cut after the leaving out, so dropped parts use up no places: with a limit of 10, 12 stored
    // parts of which 3 are left out give 9, and nothing is cut.
    if (static_cast<int>(design.parts.size()) > limits.maxParts) {
        engine::logWarning("match: the design holds " + std::to_string(design.parts.size()) +
                           " parts; a vehicle holds " + std::to_string(limits.maxParts) +
                           ", its first ones");
        design.parts.resize(static_cast<std::size_t>(limits.maxParts));
    }
    if (design.empty()) {
        return bare("the stored design has no part a match can place");
    }
    // A fault here refuses the whole design; no further parts are dropped to make it fit.
    if (std::string fault = designFault(design, limits); !fault.empty()) {
        return bare("the stored design breaks the rules: " + fault);
    }
    engine::logInfo("match: the hero starts with the stored design (" +
                    std::to_string(design.parts.size()) + " parts, " +
                    std::to_string(designPoints(design, limits)) + " of " +
                    std::to_string(limits.budget) + " points)");
    return {std::move(design), {}};
}

} // namespace workshop
