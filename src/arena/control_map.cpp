/*
 * Fills the arena and then tops it up from a routine that wakes once a second. The start step
 * picks the targets from the stored game mode, lets overrides replace them, scatters the first
 * pickups and starts the routine, which compares tag counts with the targets.
 */
#include "arena/control_map.h"

#include <string>

#include "core/names.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings.h"
#include "platform/net/network_service.h"

// A negative number means no override. The values are both kept and applied at once, so the call
// works before the start step, which would otherwise reset the targets, as well as after it.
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
        numBox = 100;
        numBot = 12;
        net::NetworkService::of(e).setOfflineMode(true);
    } else {
        numBox = 50;
        numBot = 4;
    }
    if (overrideBox >= 0) {
        numBox = overrideBox;
    }
    if (overrideBot >= 0) {
        numBot = overrideBot;
    }
    // The first batch is 50 whatever the target: with a target of 100, the routine adds the other
    // 50 in about as many seconds.
    for (int i = 0; i < 50; ++i) {
        addPickup();
    }
    startRoutine(getMap());
}

void Control_Map::addPickup() {
    engine::Engine& e = engine();
    const int x = e.random().range(-70, 70);
    const int y = e.random().range(-70, 70);
    engine::Entity* pickup = e.instantiate(names::templates::BoxI,
                                           {static_cast<float>(x), static_cast<float>(y), 0}, {});
    if (!pickup) {
        return;
    }
    pickup->setParent(e.findWithTag(names::tags::BoxMapp), false);
    pickup->setLocalPosition({static_cast<float>(x), static_cast<float>(y), 0});
}

engine::Routine Control_Map::getMap() {
    for (;;) {
        engine::Engine& e = engine();
        // Populations are only ever raised here; a count above its target is left alone.
        if (e.countWithTag(names::tags::BoxI) < numBox) {
            addPickup();
        }
        net::NetworkService& service = net::NetworkService::of(e);
        // Only the master client adds heroes, otherwise every client in the room would fill the
        // same gap.
        if (service.inRoom() && service.isMasterClient() &&
            e.countWithTag(names::tags::Player) < numBot) {
            const int n = e.random().range(100, 1000);
            net::InstantiationData data{"gust" + std::to_string(n), 1};
            const int x = e.random().range(-60, 60);
            const int y = e.random().range(-60, 60);
            service.instantiateRoomObject(names::templates::Player,
                                          {static_cast<float>(x), static_cast<float>(y), 0}, {}, 0,
                                          std::move(data));
        }
        co_await engine::WaitSeconds{1};
    }
}
