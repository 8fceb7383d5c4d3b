// The stored design: "slot0" holds the number of parts N; part i (in the part holder's child
// order) is kept under "slot0_" + i + "name" (its template's name), "px", "py", "pz" (its
// position in the part holder) and "rx", "ry", "rz" (its rotation as Euler angles in degrees).
// Entries beyond N are left as they are and never read.
#include <string>
#include <vector>

#include "balance/balance.h"
#include "core/names.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "workshop/part_shelf.h"
#include "workshop/workshop_controller.h"

namespace {

// More parts than a design can sensibly hold: a stored count above it is damaged data, and
// loading stops there instead of trying (and logging) for ever.
constexpr int kMostStoredParts = 1024;

std::string partKey(int index, const char* field) {
    return std::string(names::keys::slot0) + "_" + std::to_string(index) + field;
}

} // namespace

void WorkshopController::saveDesign() {
    refreshPoints();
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
    const int count = holder ? holder->childCount() : 0;
    store.setInt(names::keys::slot0, count);
    for (int i = 0; i < count; ++i) {
        const engine::Entity* part = holder->child(i);
        const engine::Vec3 p = part->localPosition();
        const engine::Vec3 r = part->rotation().eulerAngles();
        store.setString(partKey(i, "name"), part->name());
        store.setFloat(partKey(i, "px"), p.x);
        store.setFloat(partKey(i, "py"), p.y);
        store.setFloat(partKey(i, "pz"), p.z);
        store.setFloat(partKey(i, "rx"), r.x);
        store.setFloat(partKey(i, "ry"), r.y);
        store.setFloat(partKey(i, "rz"), r.z);
    }
    e.loadScene(names::scenes::room_name);
}

void WorkshopController::loadDesign() {
    engine::Engine& e = engine();
    engine::SettingsStore& store = e.settings();
    engine::Entity* holder = partHolder();
    if (holder) {
        for (engine::Entity* child : holder->children()) {
            e.destroy(child);
        }
    }
    if (store.getInt(names::keys::slot0) >= 1) {
        for (int i = 0;; ++i) {
            if (i >= kMostStoredParts) {
                engine::logWarning("workshop: the stored design claims " +
                                   std::to_string(store.getInt(names::keys::slot0)) +
                                   " parts; only the first " + std::to_string(kMostStoredParts) +
                                   " are read");
                break;
            }
            const std::string name = store.getString(partKey(i, "name"));
            const engine::Vec3 p{store.getFloat(partKey(i, "px")), store.getFloat(partKey(i, "py")),
                                 store.getFloat(partKey(i, "pz"))};
            const engine::Vec3 r{store.getFloat(partKey(i, "rx")), store.getFloat(partKey(i, "ry")),
                                 store.getFloat(partKey(i, "rz"))};
            engine::logInfo("Load:" + name);
            if (PartShelf::isPartTemplate(e, name)) {
                if (engine::Entity* part = e.instantiate(name, p, {})) {
                    part->rotate(r);
                    part->setParent(holder, false);
                }
            } else {
                engine::logWarning("workshop: stored part " + std::to_string(i) +
                                   " names no part template (\"" + name + "\"); skipped");
            }
            if (i + 1 >= store.getInt(names::keys::slot0)) {
                break;
            }
        }
    }
    sumDesignPoints();
}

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
