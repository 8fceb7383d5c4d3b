/*
 * Takes the local player through one match. start() asks for a random room, a failed join creates
 * one, and onJoinedRoom() makes the hero. While connected, exitMatch() leaves the room and
 * onLeftRoom() schedules the return through the network service; without a connection,
 * leaveWithoutConnection() loads a scene directly through the engine. heroMade_ decides whether a
 * lost connection first leaves time for the end panel.
 */
#include "scenes/match_room.h"

#include <string>

#include "balance/balance.h"
#include "core/game_config.h"
#include "core/names.h"
#include "core/vehicle_design.h"
#include "platform/device/ad_service.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/net/net_messages.h"
#include "platform/net/network_service.h"
#include "workshop/match_design.h"

MatchRoom* MatchRoom::current() {
    engine::Engine* e = engine::Engine::currentOrNull();
    // Null without an engine or while no room is published; start() does the publishing, so
    // callers have to check.
    return e ? e->published<MatchRoom>() : nullptr;
}

const engine::MethodTable& MatchRoom::methodTable() const {
    static const engine::MethodTable table{
        engine::scheduled(std::string(names::calls::goto_RmExit), &MatchRoom::returnToLobby),
    };
    return table;
}

void MatchRoom::start() {
    engine::Engine& e = engine();
    interstitial_ = device::ads().createInterstitial(config::get().interstitialAdUnit);
    interstitial_->load(device::AdRequest{});
    e.publish(this);
    net::NetworkService& service = net::NetworkService::of(e);
    service.setBackgroundTimeout(balance::match::kBackgroundTimeout);
    // The join is tried first, and only a refusal together with a recorded loss turns back; a
    // refusal alone lets the start go on.
    if (!service.joinRandomRoom() && !service.connected() && service.lostConnection()) {
        // The connection was lost between the lobby's press of play and this scene: there is
        // no room to join here, and the lobby reconnects.
        engine::logWarning("match: no connection to join a room with; back to the lobby");
        leaveWithoutConnection();
        return;
    }
    if (e.random().range(0, balance::match::kMasterDraws) <= balance::match::kMasterUpTo) {
        if (const net::Player* me = service.localPlayer()) {
            service.setMasterClient(*me);
        }
    }
}

void MatchRoom::update() {
    if (!sawDisconnection_ && !net::NetworkService::of(engine()).connected()) {
        sawDisconnection_ = true;
    }
}

void MatchRoom::onJoinRandomFailed() {
    net::NetworkService::of(engine()).createRoom(
        std::nullopt, {.isVisible = true, .isOpen = true, .maxPlayers = balance::match::kRoomSize});
}

void MatchRoom::onConnectFailed(net::DisconnectCause cause) {
    engine::logError(std::string("Cause: ") + net::causeName(cause));
}

namespace {

// The hero's creation data: no bot's name, not a bot, and the player's design to start with
// when it has one (the bare core when it does not fit the data).
net::InstantiationData heroData(const engine::SettingsStore& store) {
    // These leading entries come before the design's texts, so creation_data::heroDesignFrom has
    // to agree with their number; it also sets how many values are left for the design below.
    net::InstantiationData data{std::string(), 0};
    const workshop::MatchDesign chosen = workshop::designForMatch(store);
    if (chosen.design.empty()) {
        return data;
    }
    const auto texts = designTexts(chosen.design, net::wire::kMaxText,
                                   net::wire::kMaxDataValues - creation_data::heroDesignFrom);
    if (!texts) {
        engine::logWarning("match: the hero starts bare: its design does not fit a creation");
        return data;
    }
    data.insert(data.end(), texts->begin(), texts->end());
    return data;
}

} // namespace

void MatchRoom::onJoinedRoom() {
    engine::Engine& e = engine();
    net::InstantiationData data = heroData(e.settings());
    // Whole-number coordinates in a square around the origin: with spawnHalf at 10, both x and y
    // lie between -10 and 10.
    const int x = e.random().range(-balance::population.spawnHalf, balance::population.spawnHalf);
    const int y = e.random().range(-balance::population.spawnHalf, balance::population.spawnHalf);
    hero = net::NetworkService::of(e).instantiate(names::templates::Player,
                                                  {static_cast<float>(x), static_cast<float>(y), 0},
                                                  {}, 0, std::move(data));
    // Once true it stays true, even if the hero is destroyed later and the Ref no longer finds it;
    // onDisconnected() needs to know that a match had begun.
    heroMade_ = heroMade_ || hero;
}

void MatchRoom::onLeftRoom() {
    // A return already scheduled is kept, so a repeated event neither adds a second one nor
    // restarts the delay.
    if (!isInvoking(names::calls::goto_RmExit)) {
        invoke(names::calls::goto_RmExit, balance::match::kExitDelay);
    }
    showInterstitial();
    engine::logInfo("match: left the room");
}

void MatchRoom::showInterstitial() {
    if (interstitial_ && interstitial_->isLoaded()) {
        interstitial_->show();
    }
    engine::SettingsStore& store = engine().settings();
    // The stored count rises on each call, also when no ad was loaded and none was shown.
    store.setInt(names::keys::ads, store.getInt(names::keys::ads) + 1);
}

void MatchRoom::returnToLobby() {
    net::NetworkService::of(engine()).loadLevel(names::scenes::room_name);
}

void MatchRoom::onDisconnected(net::DisconnectCause cause) {
    if (cause != net::DisconnectCause::DisconnectByClient && heroMade_) {
        // The match HUD shows the end panel with what it knew (it hears the same event).
        engine::logInfo(std::string("match: the connection was lost (") + net::causeName(cause) +
                        ")");
        startRoutine(leaveAfterLostConnection());
        return;
    }
    leaveWithoutConnection();
}

engine::Routine MatchRoom::leaveAfterLostConnection() {
    // The scene stays up during this wait, but exitMatch() can cut it short: it finds no
    // connection and leaves at once.
    co_await engine::WaitSeconds{balance::reconnect::kLostMatchPanelSeconds};
    leaveWithoutConnection();
}

void MatchRoom::leaveWithoutConnection() {
    const bool reachable = device::current().reachability() != device::Reachability::NotReachable;
    engine().loadScene(reachable ? names::scenes::room_name : names::scenes::room_start);
}

// When others are in the room, the master role goes to the player after this one; alone, nothing
// changes. The paused flag is not looked at, so this runs for either value.
void MatchRoom::onApplicationPause(bool) {
    net::NetworkService& service = net::NetworkService::of(engine());
    const net::Player* me = service.localPlayer();
    if (me && !service.otherPlayers().empty()) {
        if (const net::Player* next = service.nextPlayer(*me)) {
            service.setMasterClient(*next);
        }
    }
    engine::logInfo("Pause");
}

void MatchRoom::exitMatch() {
    net::NetworkService& service = net::NetworkService::of(engine());
    if (!service.connected()) {
        leaveWithoutConnection(); // the end panel of a lost connection: no room to leave
        return;
    }
    // Limited to offline mode, where the room is on this device alone and no other player's
    // objects can be hit.
    if (service.offlineMode()) {
        service.destroyAll();
    }
    // The way back to the lobby continues in onLeftRoom(), not here.
    service.leaveRoom();
}

void MatchRoom::disconnect() {
    net::NetworkService::of(engine()).disconnect();
}
