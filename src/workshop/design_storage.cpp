// The workshop's saving and loading of the stored design (its keys: stored_design.h). Entries
// beyond the stored count are left as they are and never read. A saved design of any part
// switches the lobby's "MY DESIGN" on: a player who saves a design means to drive it.
#include <string>
#include <vector>

#include "balance/balance.h"
#include "core/names.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "workshop/match_design.h"
#include "workshop/part_shelf.h"
#include "workshop/stored_design.h"
#include "workshop/workshop_controller.h"

using workshop::kMostStoredParts;
using workshop::storedPartKey;

// Stores the design only when its points fit the capped budget. A dearer design just flashes the
// point label: no key is written and the scene stays, so the player can remove parts and try
// again. A design costing exactly the budget passes.
void WorkshopController::saveDesign() {
    refreshPoints();
    // computedBudget adds its bonus after capping the sum, so a budget can stand above the cap;
    // without this step a design dearer than the cap could be stored.
    if (budget > balance::workshop.budgetCap) {
        budget = balance::workshop.budgetCap;
    }
    if (designPoints > budget) {
        flashPointLabel();
        return;
    }
    engine::Engine& e = engine();
    engine::SettingsStore& store = e.settings();
    engine::Entity* holder = partHolder();
    // A missing holder counts as an empty design: 0 is stored, and loadDesign then reads no entry,
    // whatever older entries remain.
    const int count = holder ? holder->childCount() : 0;
    store.setInt(names::keys::slot0, count);
    for (int i = 0; i < count; ++i) {
        const engine::Entity* part = holder->child(i);
        const engine::Vec3 p = part->localPosition();
        const engine::Vec3 r = part->rotation().eulerAngles();
        store.setString(storedPartKey(i, "name"), part->name());
        store.setFloat(storedPartKey(i, "px"), p.x);
        store.setFloat(storedPartKey(i, "py"), p.y);
        store.setFloat(storedPartKey(i, "pz"), p.z);
        store.setFloat(storedPartKey(i, "rx"), r.x);
        store.setFloat(storedPartKey(i, "ry"), r.y);
        store.setFloat(storedPartKey(i, "rz"), r.z);
    }
    // An empty save leaves the switch as it was; it is not turned off here.
    if (count >= 1) {
        workshop::setDesignSwitch(store, true);
    }
    e.loadScene(names::scenes::room_name);
}

// Replaces the parts under the holder with the stored ones, in stored order, then sums the points
// even when nothing was stored.
void WorkshopController::loadDesign() {
    engine::Engine& e = engine();
    engine::SettingsStore& store = e.settings();
    engine::Entity* holder = partHolder();
    if (holder) {
        for (engine::Entity* child : holder->children()) {
            e.destroy(child);
        }
    }
    // The loop below tests the count only after reading an entry, so it must start with at least
    // 1; at 0 it would still read entry 0, which an older design may have left.
    if (store.getInt(names::keys::slot0) >= 1) {
        for (int i = 0;; ++i) {
            // The count comes from the settings and may be any int, so this bounds the loop. A
            // count of exactly kMostStoredParts ends at the test below and logs nothing.
            if (i >= kMostStoredParts) {
                engine::logWarning("workshop: the stored design claims " +
                                   std::to_string(store.getInt(names::keys::slot0)) +
                                   " parts; only the first " + std::to_string(kMostStoredParts) +
                                   " are read");
                break;
            }
            const std::string name = store.getString(storedPartKey(i, "name"));
            const engine::Vec3 p{store.getFloat(storedPartKey(i, "px")),
                                 store.getFloat(storedPartKey(i, "py")),
                                 store.getFloat(storedPartKey(i, "pz"))};
            const engine::Vec3 r{store.getFloat(storedPartKey(i, "rx")),
                                 store.getFloat(storedPartKey(i, "ry")),
                                 store.getFloat(storedPartKey(i, "rz"))};
            engine::logInfo("Load:" + name);
            // The name is stored text, so it is checked before anything is created from it. A
            // skipped entry still uses up its index, and the entries after it are read.
            if (PartShelf::isPartTemplate(e, name)) {
                if (engine::Entity* part = e.instantiate(name, p, {})) {
                    part->rotate(r);
                    part->setParent(holder, false);
                }
            } else {
                engine::logWarning("workshop: stored part " + std::to_string(i) +
                                   " names no part template (\"" + name + "\"); skipped");
            }
            // With a count of 3, i = 0 and 1 go on and i = 2 stops (3 >= 3), so entries 0 to 2 are
            // read.
            if (i + 1 >= store.getInt(names::keys::slot0)) {
                break;
            }
        }
    }
    sumDesignPoints();
}

// Adds a part for each child of the pattern, using the child's name as the template name. Unlike
// loadDesign it does not clear the holder first, and it writes nothing to the settings.
void WorkshopController::buildDefaultDesign() {
    engine::Engine& e = engine();
    engine::Entity* holder = partHolder();
    if (engine::Entity* pattern = defaultDesign.get()) {
        for (const engine::Entity* sample : pattern->children()) {
            const std::string& name = sample->name();
            if (!PartShelf::isPartTemplate(e, name)) {
                engine::logWarning("workshop: the default design's part \"" + name +
                                   "\" names no part template; skipped");
                continue;
            }
            if (engine::Entity* part =
                    e.instantiate(name, sample->localPosition(), sample->rotation())) {
                part->setParent(holder, false);
            }
        }
    }
    sumDesignPoints();
}
