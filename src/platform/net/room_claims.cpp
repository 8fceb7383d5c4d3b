// The claims of the match a client makes, judged by what the host itself relayed: a kill (the
// reward call) is worth something only for a victim that was in play, within reach of its
// killer; a score only up to what the match can have given in the time; a name only inside
// the one rule for names. A modified client can claim anything, and an honest one never
// claims more than these allow.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "platform/engine/log.h"
#include "platform/net/room_host_impl.h"

namespace net {

using namespace wire;
using namespace hosting;

namespace {

std::string units(double u) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f units", u);
    return text;
}

} // namespace

std::string RoomHost::Impl::killFault(const Object& killer, const KillCredit& credit) const {
    const RoomRules::KillRules& rules = def.rules.kills;
    const std::string victim = "its victim, view " + std::to_string(credit.victim);
    if (!killer.hero) {
        return "view " + std::to_string(killer.create.viewId) + " is no hero";
    }
    if (credit.lived < rules.victimMinSeconds) {
        return victim + ", lived " + secondsText(credit.lived) + " (a hero is in play after " +
               secondsText(rules.victimMinSeconds) + ")";
    }
    if (rules.shotReach > 0) {
        const float dx = killer.create.position.x - credit.at.x;
        const float dy = killer.create.position.y - credit.at.y;
        const double apart = std::sqrt(dx * dx + dy * dy);
        const double reach = rules.shotReach + topSpeed(killer) * rules.shotSeconds;
        if (apart > reach) {
            return victim + ", was " + units(apart) + " from its killer (its reach " +
                   units(reach) + ")";
        }
    }
    return {};
}

void RoomHost::Impl::creditKill(int id, Connection& conn, const Rpc& r) {
    Room& room = *conn.room;
    Object* killer = room.findObject(r.viewId);
    if (!killer) {
        conn.credits.erase(conn.credits.begin()); // its killer has just gone: nobody would run it
        return;
    }
    auto chosen = std::find_if(conn.credits.begin(), conn.credits.end(),
                               [&](const KillCredit& c) { return killFault(*killer, c).empty(); });
    if (chosen == conn.credits.end()) {
        const std::string why = killFault(*killer, conn.credits.front());
        conn.credits.erase(conn.credits.begin());
        ++traffic.killsRefused;
        tell(id, static_cast<int>(Kind::Rpc),
             "\"" + r.method + "\" on view " + std::to_string(r.viewId) + " from actor " +
                 std::to_string(conn.actor) + ": " + why);
        return;
    }
    conn.credits.erase(chosen);
    ++killer->kills;
    if (auto m = room.members.find(killer->create.ownerActor); m != room.members.end()) {
        ++m->second.kills;
    }
    toRoom(room, r); // every copy, the sender's own included
}

std::int64_t RoomHost::Impl::scoreCeiling(double inMatch, int kills) const {
    const RoomRules::ScoreRules& s = def.rules.score;
    const double pickups = s.pickupsAtStart + std::max(0.0, inMatch) * s.pickupsPerSecond;
    const double most = static_cast<double>(s.startMax) + static_cast<double>(s.perKill) * kills +
                        static_cast<double>(s.perPickup) * std::floor(pickups);
    return static_cast<std::int64_t>(std::min(most, static_cast<double>(INT_MAX)));
}

bool RoomHost::Impl::judgeScore(int id, Connection& conn, int request, const std::string& whose,
                                int value, double since, int kills) {
    const std::int64_t ceiling = scoreCeiling(now() - since, kills);
    if (value <= ceiling) {
        return true;
    }
    ++traffic.scoresRefused;
    tell(id, request,
         "a score of " + std::to_string(value) + " for " + whose + " from actor " +
             std::to_string(conn.actor) + ": the match can have given it at most " +
             std::to_string(ceiling));
    return false;
}

void RoomHost::Impl::judgeJoiningScore(Properties& properties) {
    const std::string& key = def.rules.score.property;
    auto it = key.empty() ? properties.end() : properties.find(key);
    if (it == properties.end() || it->second <= scoreCeiling(0, 0)) {
        return;
    }
    ++traffic.scoresRefused;
    refuse("a join with a score of " + std::to_string(it->second) +
           ", which no start of a match gives: dropped");
    properties.erase(it);
}

std::string RoomHost::Impl::judgeName(std::string name, int actor) {
    const RoomRules& rules = def.rules;
    if (rules.names.characters <= 0) {
        return name;
    }
    const engine::NameFault fault = engine::playerNameFault(name, rules.names);
    if (fault == engine::NameFault::None) {
        return name;
    }
    std::string fitted = engine::fitPlayerName(name, rules.names);
    if (fitted.empty()) {
        fitted = engine::fitPlayerName(rules.nameFallback + std::to_string(actor), rules.names);
    }
    ++traffic.namesReplaced;
    // The name itself is not logged: it may hold anything.
    engine::logWarning("net host: the name of actor " + std::to_string(actor) + " is " +
                       engine::nameFaultText(fault) + ": replaced by \"" + fitted + "\"");
    return fitted;
}

} // namespace net
