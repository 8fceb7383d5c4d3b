/*
 * Takes a client through a match's room, from joining to leaving. start asks for a random room, a
 * failed join creates one, and onJoinedRoom spawns the player's object and keeps it in hero.
 * Leaving the room schedules a delayed level load and tries to show an ad, while a lost connection
 * loads a scene without that delay. Other code reaches the component through In, which looks up
 * what start published.
 */
#include "scenes/connect_and_join_random.h"

#include <string>

#include "balance/balance.h"
#include "core/game_config.h"
#include "core/names.h"
#include "platform/device/ad_service.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/net/network_service.h"

ConnectAndJoinRandom* ConnectAndJoinRandom::In() {
    engine::Engine* e = engine::Engine::currentOrNull();
    return e ? e->published<ConnectAndJoinRandom>() : nullptr;
}

const engine::MethodTable& ConnectAndJoinRandom::methodTable() const {
    // Ties the scheduled name to the method; onLeftRoom invokes by this same name, so the two must
    // stay equal.
    static const engine::MethodTable table{
        engine::scheduled(std::string(names::calls::goto_RmExit),
                          &ConnectAndJoinRandom::goto_RmExit),
    };
    return table;
}

void ConnectAndJoinRandom::start() {
    engine::Engine& e = engine();
    interstitial = device::ads().createInterstitial(config::get().interstitialAdUnit);
    // Requested at the start of the match because AdsShow, at its end, shows the ad only if it has
    // finished loading.
    interstitial->load(device::AdRequest{});
    e.publish(this);
    net::NetworkService& service = net::NetworkService::of(e);
    service.setBackgroundTimeout(balance::match::kBackgroundTimeout);
    service.joinRandomRoom();
    if (e.random().range(0, balance::match::kMasterDraws) <= balance::match::kMasterUpTo) {
        // Without a local player the draw has no effect.
        if (const net::Player* me = service.localPlayer()) {
            service.setMasterClient(*me);
        }
    }
}

void ConnectAndJoinRandom::update() {
    if (!ConnectInUpdate && !net::NetworkService::of(engine()).connected()) {
        ConnectInUpdate = true;
    }
}

void ConnectAndJoinRandom::onJoinRandomFailed() {
    // Visible and open, so that the random joins of other clients can find this room.
    net::NetworkService::of(engine()).createRoom(
        std::nullopt, {.isVisible = true, .isOpen = true, .maxPlayers = balance::match::kRoomSize});
}

void ConnectAndJoinRandom::onConnectFailed(net::DisconnectCause cause) {
    engine::logError(std::string("Cause: ") + net::causeName(cause));
}

void ConnectAndJoinRandom::onJoinedRoom() {
    engine::Engine& e = engine();
    net::InstantiationData data{std::string(), 0};
    // Whole-number coordinates in a square centred on the origin. x is drawn before y; swapping
    // them would give other places for the same random sequence.
    const int x = e.random().range(-balance::population.spawnHalf, balance::population.spawnHalf);
    const int y = e.random().range(-balance::population.spawnHalf, balance::population.spawnHalf);
    hero = net::NetworkService::of(e).instantiate(names::templates::Player,
                                                  {static_cast<float>(x), static_cast<float>(y), 0},
                                                  {}, 0, std::move(data));
}

void ConnectAndJoinRandom::onLeftRoom() {
    // A repeated call while the exit is pending neither schedules a second load nor restarts the
    // delay.
    if (!isInvoking(names::calls::goto_RmExit)) {
        invoke(names::calls::goto_RmExit, balance::match::kExitDelay);
    }
    AdsShow();
    engine::logInfo("match: left the room");
}

void ConnectAndJoinRandom::AdsShow() {
    if (interstitial && interstitial->isLoaded()) {
        interstitial->show();
    }
    engine::SettingsStore& store = engine().settings();
    // The count rises on each call, even when no ad was ready to show.
    store.setInt(names::keys::ads, store.getInt(names::keys::ads) + 1);
}

void ConnectAndJoinRandom::goto_RmExit() {
    net::NetworkService::of(engine()).loadLevel(names::scenes::room_name);
}

void ConnectAndJoinRandom::onDisconnected(net::DisconnectCause) {
    // The device's network decides the scene: room_name if there is a connection to be had,
    // room_start if not.
    const bool reachable = device::current().reachability() != device::Reachability::NotReachable;
    engine().loadScene(reachable ? names::scenes::room_name : names::scenes::room_start);
}

// The flag is ignored, so either value hands the master role to the player after this one. Alone
// in the room, there is nobody to take it and the role stays.
void ConnectAndJoinRandom::onApplicationPause(bool) {
    net::NetworkService& service = net::NetworkService::of(engine());
    const net::Player* me = service.localPlayer();
    if (me && !service.otherPlayers().empty()) {
        if (const net::Player* next = service.nextPlayer(*me)) {
            service.setMasterClient(*next);
        }
    }
    engine::logInfo("Pause");
}

void ConnectAndJoinRandom::Btn_Exit() {
    net::NetworkService& service = net::NetworkService::of(engine());
    if (service.offlineMode()) {
        // Has to come before leaveRoom, and is done in offline mode only.
        service.destroyAll();
    }
    service.leaveRoom();
}

void ConnectAndJoinRandom::exitgmae() {
    // Drops the whole connection, where Btn_Exit leaves only the room.
    net::NetworkService::of(engine()).disconnect();
}
