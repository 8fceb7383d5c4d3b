/*
 * Chooses pickup and hero targets by game mode, then holds the arena near them. The start step
 * must fix the targets before it launches the routine, because each pass reads them afresh.
 * Nothing here removes a surplus; a count above its target simply stops further additions.
 */
#include "arena/control_map.h"

#include <string>

#include "balance/balance.h"
#include "core/names.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings.h"
#include "platform/net/network_service.h"

// Stored as well as applied, so a call made before start() survives the mode's numbers being
// loaded. Zero is a real target that stops refilling; only a negative value means no override.
void Control_Map::overrideTargets(int pickups, int heroes) {
    overrideBox = pickups;
    overrideBot = heroes;
    if (pickups >= 0) {
        numBox = pickups;
    }
    if (heroes >= 0) {
        numBot = heroes;
    }
}

void Control_Map::start() {
    engine::Engine& e = engine();
    if (e.settings().getInt(names::keys::facebookgame) == 1) {
        numBox = balance::population.standalone.pickups;
        numBot = balance::population.standalone.heroes;
        net::NetworkService::of(e).setOfflineMode(true);
    } else {
        numBox = balance::population.hosted.pickups;
        numBot = balance::population.hosted.heroes;
    }
    if (overrideBox >= 0) {
        numBox = overrideBox;
    }
    if (overrideBot >= 0) {
        numBot = overrideBot;
    }
    // This batch is strewn even when the pickup target is lower, so an override of 10 still opens
    // with 50.
    for (int i = 0; i < balance::population.firstPickups; ++i) {
        addPickup();
    }
    startRoutine(getMap());
}

// Draws whole coordinates from -70 to 69, so two pickups can land on the same spot.
void Control_Map::addPickup() {
    engine::Engine& e = engine();
    const int x = e.random().range(-balance::population.pickupHalf, balance::population.pickupHalf);
    const int y = e.random().range(-balance::population.pickupHalf, balance::population.pickupHalf);
    engine::Entity* pickup = e.instantiate(names::templates::BoxI,
                                           {static_cast<float>(x), static_cast<float>(y), 0}, {});
    if (!pickup) {
        return;
    }
    pickup->setParent(e.findWithTag(names::tags::BoxMapp), false);
    pickup->setLocalPosition({static_cast<float>(x), static_cast<float>(y), 0});
}

// Each pass adds at most one pickup and one bot, so a hosted room with one hero needs three passes
// to reach its four. The wait at the end hands control back to the engine; without it the loop
// would never let a frame finish.
engine::Routine Control_Map::getMap() {
    for (;;) {
        engine::Engine& e = engine();
        if (e.countWithTag(names::tags::BoxI) < numBox) {
            addPickup();
        }
        net::NetworkService& service = net::NetworkService::of(e);
        // Pickups are refilled on every client, but bots only by the master client, since a room
        // object added by each client would multiply them.
        if (service.inRoom() && service.isMasterClient() &&
            e.countWithTag(names::tags::Player) < numBot) {
            const int n = e.random().range(balance::population.botNumberMin,
                                           balance::population.botNumberMax);
            net::InstantiationData data{"gust" + std::to_string(n), 1};
            const int x =
                e.random().range(-balance::population.spawnHalf, balance::population.spawnHalf);
            const int y =
                e.random().range(-balance::population.spawnHalf, balance::population.spawnHalf);
            service.instantiateRoomObject(names::templates::Player,
                                          {static_cast<float>(x), static_cast<float>(y), 0}, {}, 0,
                                          std::move(data));
        }
        co_await engine::WaitSeconds{balance::population.refillSeconds};
    }
}
