/*
 * Judges names against one pair of limits and repairs the stored one. settleStoredName either
 * makes up a missing name, returns a good one untouched, or repairs a bad one; only the first and
 * the last write to the store.
 */
#include "scenes/player_name_rule.h"

#include "balance/balance.h"
#include "core/names.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "scenes/match_start.h"

namespace scenes {

engine::NameLimits playerNameLimits() {
    return {balance::lobby::kNameLimit, balance::lobby::kNameBytes};
}

bool isPlayerName(std::string_view name) {
    return engine::playerNameFault(name, playerNameLimits()) == engine::NameFault::None;
}

std::string settleStoredName(engine::SettingsStore& store, engine::Random& random) {
    // A missing key is told apart from a stored empty string: it skips the rule check and the
    // warning.
    if (!store.hasKey(names::keys::name)) {
        std::string fresh = freshPlayerName(random);
        store.setString(names::keys::name, fresh);
        return fresh;
    }
    const std::string stored = store.getString(names::keys::name);
    const engine::NameFault fault = engine::playerNameFault(stored, playerNameLimits());
    if (fault == engine::NameFault::None) {
        return stored;
    }
    std::string name = engine::fitPlayerName(stored, playerNameLimits());
    if (name.empty()) {
        name = freshPlayerName(random);
    }
    // The stored text itself is not logged: it may hold anything.
    engine::logWarning(std::string("name: the stored name breaks the name rule (") +
                       engine::nameFaultText(fault) + ", " + std::to_string(stored.size()) +
                       " bytes); the name is now \"" + name + "\"");
    // Written back so that the next start reads the repaired name instead of the one just warned
    // about.
    store.setString(names::keys::name, name);
    return name;
}

} // namespace scenes
