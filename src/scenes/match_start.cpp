/*
 * Writes the stored values a match starts from, then puts the network service into offline mode
 * under the settled player name.
 */
#include "scenes/match_start.h"

#include "balance/balance.h"
#include "core/names.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings.h"
#include "platform/net/network_service.h"
#include "scenes/player_name_rule.h"

namespace scenes {

void resetOpeningCounters(engine::SettingsStore& store) {
    store.setInt(names::keys::facebookgame, 1);
    store.setInt(names::keys::adsadin, 0);
    store.setInt(names::keys::ads, 0);
}

std::string freshPlayerName(engine::Random& random) {
    // The upper bound is excluded, so the number has three digits: "Player100" is the lowest name
    // and "Player999" the highest.
    return "Player" + std::to_string(random.range(balance::lobby::kFreshNameMin,
                                                  balance::lobby::kFreshNameMax));
}

void prepareMatchStart(engine::Engine& e) {
    engine::SettingsStore& store = e.settings();
    resetOpeningCounters(store);
    // Settled before the service is set up, so the nickname below is the very text the store
    // holds.
    const std::string name = settleStoredName(store, e.random());
    net::NetworkService& service = net::NetworkService::of(e);
    service.setOfflineMode(true);
    service.setAutomaticallySyncScene(true);
    service.setNickname(name);
}

} // namespace scenes
