// A room whose host judges what its clients claim (kills, motion, scores, names, the idle
// rule), with small round numbers of its own, spoken to in raw messages as a modified client
// would: ann (actor 1, the master) and bob (actor 2) each drive a hero, cid (actor 3) watches
// and tells what the room passed on. The clock moves by hand.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_peer.h"
#include "platform/engine/log.h"
#include "platform/net/net_messages.h"
#include "platform/net/room_host.h"

namespace nettest {

inline constexpr int kHeroA = 100001;
inline constexpr int kHeroB = 200001;

// A hero's top speed here is 5 units a second (6.25 with the tolerance), 1 more for each jet;
// a shot reaches 50 units and flies 2 s; a hero lives 3 s before its death is a kill, and a
// player's next one comes 2 s after the last went; a view's updates go on 25 times a second,
// and a member gets at most 32 KiB of them a second.
inline net::RoomRules fairRules() {
    net::RoomRules r;
    r.heroTemplate = "Hero";
    r.partTemplates = {"Jet", "Box"};
    r.partHeroIndex = 0;
    r.controllerCalls = {"botScore"};
    r.rewardCall = "kill";
    r.kills = {.victimMinSeconds = 3, .shotReach = 50, .shotSeconds = 2};
    r.heroPace = {.respawnSeconds = 2, .roomHeroesPerSecond = 1, .roomHeroBurst = 3};
    r.motion.speed = 5;
    r.motion.turn = 4;
    r.motion.partBonuses = {{"Jet", 1, 0.5f}, {"Box", -0.5f, 0}};
    r.motion.tolerance = 0.25f;
    r.motion.catchUpSeconds = 1;
    r.motion.arenaHalf = 75;
    r.motion.teleport = 10;
    r.score = {.property = "score",
               .botCall = "botScore",
               .startMax = 100,
               .perKill = 10,
               .perPickup = 5,
               .pickupsAtStart = 100,
               .pickupsPerSecond = 1};
    r.idleSeconds = 30;
    r.idleTolerance = 1;
    r.names = {12, 64};
    r.relay = {.transformsPerSecond = 25, .transformBurst = 3, .relayBytesPerMember = 32 * 1024};
    r.strikeLimit = 1000; // what is struck is counted, nobody is sent away here
    return r;
}

inline net::wire::Create heroAt(int view, int owner, engine::Vec3 at) {
    return net::wire::Create{view, owner, "Hero", at, {}, 0, {}};
}
inline net::wire::Create partOf(int view, int owner, int hero, const char* kind = "Jet") {
    return net::wire::Create{view, owner, kind, {}, {}, 0, {hero}};
}
inline net::wire::Transforms moveTo(int view, engine::Vec3 at, engine::Quat q = {}) {
    return net::wire::Transforms{0, {{view, at, q}}};
}
inline net::wire::Rpc kill(int onView) {
    return net::wire::Rpc{0, onView, "kill", false, 0};
}

class FairRoom : public ::testing::Test {
protected:
    void SetUp() override {
        for (Peer* p : {&ann, &bob, &cid}) {
            p->send(net::wire::Hello{"eu", "1", ""});
        }
        ann.send(net::wire::CreateRoom{"arena", true, true, 10, "ann", {}});
        bob.send(net::wire::JoinRandom{"bob", {}});
        cid.send(net::wire::JoinRandom{"cid", {}});
        ann.send(heroAt(kHeroA, 1, {0, 0, 0}));
        bob.send(heroAt(kHeroB, 2, {10, 0, 0}));
        takeAll();
    }
    void takeAll() {
        for (Peer* p : {&ann, &bob, &cid}) {
            p->take();
        }
    }
    // Moves the clock on, in steps the host sees (its time-driven work runs at each).
    void pass(double seconds, double step = 0.05) {
        const double end = clock.now + seconds;
        while (clock.now < end) {
            clock.now = std::min(end, clock.now + step);
            host.tick();
        }
    }
    // The kills cid saw since its last take.
    std::size_t killsSeen() const {
        std::size_t n = 0;
        for (const net::wire::Rpc& r : cid.all<net::wire::Rpc>()) {
            n += r.method == "kill" ? 1 : 0;
        }
        return n;
    }

    engine::LogCapture quiet;
    ManualClock clock;
    net::RoomHost host{net::RoomHostDef{.rules = fairRules(), .clock = clock.fn()}};
    Peer ann{host};
    Peer bob{host};
    Peer cid{host};
};

} // namespace nettest
