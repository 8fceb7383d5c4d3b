#include "scenes/match_start.h"

#include <string>

#include "core/names.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings.h"
#include "platform/net/network_service.h"

namespace scenes {

void prepareMatchStart(engine::Engine& e) {
    engine::SettingsStore& store = e.settings();
    store.setInt(names::keys::facebookgame, 1);
    store.setInt(names::keys::adsadin, 0);
    store.setInt(names::keys::ads, 0);
    prepareNextMatch(e);
}

void prepareNextMatch(engine::Engine& e) {
    engine::SettingsStore& store = e.settings();
    if (!store.hasKey(names::keys::name)) {
        store.setString(names::keys::name, "Player" + std::to_string(e.random().range(100, 1000)));
    }
    net::NetworkService& service = net::NetworkService::of(e);
    service.setOfflineMode(true);
    service.setAutomaticallySyncScene(true);
    service.setNickname(store.getString(names::keys::name));
}

} // namespace scenes
