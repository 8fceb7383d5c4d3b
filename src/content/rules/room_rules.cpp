#include "content/rules/room_rules.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "balance/balance.h"
#include "balance/design_limits.h"
#include "core/names.h"
#include "core/vehicle_design.h"
#include "platform/net/net_types.h"

namespace content {

namespace {

// A part list's bonuses to its hero's speed and turning.
template <class Parts> void addBonuses(net::RoomRules::MotionRules& m, const Parts& parts) {
    for (const auto& def : parts) {
        // A player's hero turns by the bonus itself, a bot by a share of it (its turning scale).
        m.partBonuses.push_back({def.name, def.speedBonus, def.turnBonus});
    }
}

// The farthest a shot flies: the fastest one with its widest sideways spread, over its life.
float longestShot() {
    float fastest = 0;
    for (const auto& shot : balance::shots) {
        const auto side = static_cast<float>(balance::shotFlight.spread);
        fastest = std::max(fastest, std::sqrt(shot.speed * shot.speed + side * side));
    }
    return fastest * balance::shotFlight.lifetime;
}

// The claims a client makes of the match (kills, motion, scores, names, the idle rule), bounded
// by what honest play can do, and the relay of motion bounded by what the game sends.
void judgeClaims(net::RoomRules& r) {
    namespace fair = balance::fairPlay;
    r.kills.victimMinSeconds = fair::kVictimMinSeconds;
    r.kills.shotReach = longestShot() + fair::kPartReach;
    r.kills.shotSeconds = balance::shotFlight.lifetime + fair::kKillLateSeconds;
    // The quickest way back: leaving at once, the lobby after the exit delay, PLAY.
    r.heroPace.respawnSeconds = balance::match::kExitDelay;
    // The room's bots at the population's pace, and a whole room of them at once: the master
    // may fill a room to a raised target in one go (the test hook, the benchmarks).
    r.heroPace.roomHeroesPerSecond = 1 / balance::population.refillSeconds;
    r.heroPace.roomHeroBurst = r.maxRoomHeroes;

    net::RoomRules::MotionRules& m = r.motion;
    m.speed = balance::hero.baseSpeed;
    m.turn = std::max(balance::hero.baseTurnRate,
                      balance::hero.botTurnRate * balance::hero.botTurnScale);
    addBonuses(m, balance::boxes);
    addBonuses(m, balance::jets);
    addBonuses(m, balance::guns);
    addBonuses(m, balance::armors);
    m.tolerance = fair::kMotionTolerance;
    m.catchUpSeconds = fair::kCatchUpSeconds;
    m.arenaHalf = balance::kArenaHalf;
    m.teleport = fair::kTeleportUnits;

    net::RoomRules::ScoreRules& s = r.score;
    s.property = net::kScoreProperty;
    s.botCall = std::string(names::remote::aiscore);
    s.startMax = balance::bots.startScoreMax;
    s.perKill = balance::rewards.killScore;
    s.perPickup = balance::rewards.pickupScore;
    s.pickupsAtStart = static_cast<float>(
        std::max(balance::population.standalone.pickups, balance::population.hosted.pickups));
    s.pickupsPerSecond = 1 / balance::population.refillSeconds;

    r.idleSeconds = balance::heroCadence.idleCheck.every;
    r.idleTolerance = fair::kIdleToleranceSeconds;
    r.names = {balance::lobby::kNameLimit, balance::lobby::kNameBytes};

    // A view's updates at the game's rate, a quarter over it for clocks that drift.
    r.relay.transformsPerSecond = net::MotionDef{}.sendRate * (1 + fair::kMotionTolerance);
    r.relay.transformBurst = 3;
    r.relay.relayBytesPerMember = fair::kRelayBytesPerMember;
}

// A hero's design as its creation data lists it, judged by the rules every design keeps,
// within the budget's cap (the host cannot know a player's own budget, which is never above).
net::RoomRules::DesignReading readDesign(const net::InstantiationData& data, std::size_t from) {
    net::RoomRules::DesignReading reading;
    std::vector<std::string> texts;
    for (std::size_t i = from; i < data.size(); ++i) {
        const auto* text = std::get_if<std::string>(&data[i]);
        if (!text) {
            reading.fault = "value " + std::to_string(i) + " of the creation is no text";
            return reading;
        }
        texts.push_back(*text);
    }
    const std::optional<VehicleDesign> design = readDesignTexts(texts, &reading.fault);
    if (!design) {
        return reading;
    }
    reading.fault = designFault(*design, balance::designLimits(balance::workshop.budgetCap));
    if (!reading.fault.empty()) {
        return reading;
    }
    for (const DesignedPart& p : design->parts) {
        reading.parts.push_back({p.templateName,
                                 {static_cast<float>(p.x), static_cast<float>(p.y), 0},
                                 90.0f * static_cast<float>(p.quarterTurns)});
    }
    return reading;
}

} // namespace

net::RoomRules roomRules() {
    net::RoomRules r;
    r.heroTemplate = std::string(names::templates::Player);
    // The arena population's largest target: the master never needs more bots than heroes.
    r.maxRoomHeroes = 12;
    for (const auto& def : balance::boxes) {
        r.partTemplates.emplace_back(def.name);
    }
    for (const auto& def : balance::jets) {
        r.partTemplates.emplace_back(def.name);
    }
    for (const auto& def : balance::guns) {
        r.partTemplates.emplace_back(def.name);
    }
    for (const auto& def : balance::armors) {
        r.partTemplates.emplace_back(def.name);
    }
    r.partHeroIndex = 0; // a part's creation data: the view id of its hero
    r.maxPartsPerHero = balance::hero.maxParts;
    // A hero grows by one part a pickup and the keeper grows a room of bots: bursts of tens,
    // never tens a second for long.
    r.creationsPerSecond = 30;
    r.creationBurst = 60;
    r.designs.heroDataFrom = creation_data::heroDesignFrom;
    r.designs.partEntry = creation_data::partDesignEntry;
    r.designs.read = readDesign;
    r.grace.seconds = balance::spawnGrace.seconds;
    r.grace.tolerance = balance::spawnGrace.hostTolerance;
    r.grace.endCall = std::string(names::remote::endgrace);
    r.controllerCalls = {std::string(names::remote::aiscore), std::string(names::remote::endgrace)};
    r.rewardCall = std::string(names::remote::addkill);
    r.playerOnlyProperties = {net::kScoreProperty};
    r.strikeLimit = 10;
    r.strikesForgivenPerSecond = 0.2f;
    r.farDistance = balance::hero.cullDistance;
    r.farRate = 5;
    judgeClaims(r);
    return r;
}

} // namespace content
