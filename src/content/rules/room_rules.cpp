#include "content/rules/room_rules.h"

#include <string>

#include "balance/balance.h"
#include "core/names.h"
#include "platform/net/net_types.h"

namespace content {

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
    r.controllerCalls = {std::string(names::remote::aiscore)};
    r.rewardCall = std::string(names::remote::addkill);
    r.playerOnlyProperties = {net::kScoreProperty};
    r.strikeLimit = 10;
    r.strikesForgivenPerSecond = 0.2f;
    r.farDistance = balance::hero.cullDistance;
    r.farRate = 5;
    return r;
}

} // namespace content
