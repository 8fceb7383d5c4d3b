/*
 * Sets how full the arena should be, then tops it up for as long as its routine runs. The start
 * step settles both targets and strews the first pickups before it starts the routine, which
 * compares tag counts with those targets on each pass. Pickups are made through the engine
 * directly, while bots go through the network service as room objects.
 */
#include "arena/arena_population.h"

#include <string>

#include "balance/balance.h"
#include "core/names.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings.h"
#include "platform/net/network_service.h"

// Works before or after the start step: the values are applied now and also kept for start() to
// apply again. A negative value leaves the current target alone, so (200, -1) before a standalone
// start gives 200 pickups and the usual 12 heroes.
void ArenaPopulation::overrideTargets(int pickups, int heroes) {
    pickupOverride_ = pickups;
    heroOverride_ = heroes;
    if (pickups >= 0) {
        pickupTarget_ = pickups;
    }
    if (heroes >= 0) {
        heroTarget_ = heroes;
    }
}

void ArenaPopulation::start() {
    engine::Engine& e = engine();
    if (e.settings().getInt(names::keys::facebookgame) == 1) {
        pickupTarget_ = balance::population.standalone.pickups;
        heroTarget_ = balance::population.standalone.heroes;
        net::NetworkService::of(e).setOfflineMode(true);
    } else {
        pickupTarget_ = balance::population.hosted.pickups;
        heroTarget_ = balance::population.hosted.heroes;
    }
    // Comes after the mode's own numbers, which would otherwise overwrite an override given
    // earlier.
    if (pickupOverride_ >= 0) {
        pickupTarget_ = pickupOverride_;
    }
    if (heroOverride_ >= 0) {
        heroTarget_ = heroOverride_;
    }
    // The first batch ignores the target: with 50 strewn and a standalone target of 100, the
    // routine adds the other 50 one per pass.
    for (int i = 0; i < balance::population.firstPickups; ++i) {
        addPickup();
    }
    startRoutine(keepPopulated());
}

void ArenaPopulation::addPickup() {
    engine::Engine& e = engine();
    const int x = e.random().range(-balance::population.pickupHalf, balance::population.pickupHalf);
    const int y = e.random().range(-balance::population.pickupHalf, balance::population.pickupHalf);
    engine::Entity* pickup = e.instantiate(names::templates::BoxI,
                                           {static_cast<float>(x), static_cast<float>(y), 0}, {});
    if (!pickup) {
        return;
    }
    // The position is set again once the parent is in place, so that x and y count from the
    // parent's origin.
    pickup->setParent(e.findWithTag(names::tags::BoxMapp), false);
    pickup->setLocalPosition({static_cast<float>(x), static_cast<float>(y), 0});
}

engine::Routine ArenaPopulation::keepPopulated() {
    for (;;) {
        engine::Engine& e = engine();
        if (e.countWithTag(names::tags::BoxI) < pickupTarget_) {
            addPickup();
        }
        if (mayAddBot()) {
            addBot();
        }
        co_await engine::WaitSeconds{balance::population.refillSeconds};
    }
}

// Only the master client passes, or every client in the room would add its own bots. The count
// covers everything tagged Player, people's heroes as well as bots.
bool ArenaPopulation::mayAddBot() const {
    engine::Engine& e = engine();
    net::NetworkService& service = net::NetworkService::of(e);
    return service.inRoom() && service.isMasterClient() &&
           e.countWithTag(names::tags::Player) < heroTarget_;
}

void ArenaPopulation::addBot() {
    engine::Engine& e = engine();
    const int n =
        e.random().range(balance::population.botNumberMin, balance::population.botNumberMax);
    net::InstantiationData data{"gust" + std::to_string(n), 1};
    const int x = e.random().range(-balance::population.spawnHalf, balance::population.spawnHalf);
    const int y = e.random().range(-balance::population.spawnHalf, balance::population.spawnHalf);
    net::NetworkService::of(e).instantiateRoomObject(
        names::templates::Player, {static_cast<float>(x), static_cast<float>(y), 0}, {}, 0,
        std::move(data));
}

// The guard bounds the loop at heroTarget_ attempts, so it ends even if a creation fails to raise
// the count.
void ArenaPopulation::fillToTarget() {
    for (int guard = heroTarget_; guard > 0 && mayAddBot(); --guard) {
        addBot();
    }
}
