// A hero's start as the room host judges it: the design a player's hero starts with is taken
// only within the game's rules (its parts only as the design places them, each once), and its
// spawn grace is counted, so that no destruction of it, and no kill, is taken meanwhile.
#include <cmath>

#include "platform/engine/log.h"
#include "platform/net/room_host_impl.h"

namespace net {

using namespace wire;
using namespace hosting;

namespace {

// How far a designed part's creation may stand from its entry, and how closely its rotation
// must match: the client sends the entry's own numbers, and only float rounding differs.
constexpr float kPlaceSlack = 0.01f;
constexpr float kTurnMatch = 0.9999f; // |dot| of the two unit quaternions

std::string viewText(int viewId) {
    return "view " + std::to_string(viewId);
}

} // namespace

void RoomHost::Impl::startHero(int id, Connection& conn, Object& hero) {
    const RoomRules& rules = def.rules;
    const bool roomOwned = hero.create.ownerActor == 0;
    if (!roomOwned && rules.grace.seconds > 0) {
        hero.start.graceUntil = now() + rules.grace.seconds - rules.grace.tolerance;
    }
    InstantiationData& data = hero.create.data;
    const std::size_t from = rules.designs.heroDataFrom;
    if (!rules.designs.read || data.size() <= from) {
        return;
    }
    RoomRules::DesignReading reading;
    if (roomOwned) {
        reading.fault = "a room's hero starts bare";
    } else {
        reading = rules.designs.read(data, from);
    }
    if (reading.fault.empty()) {
        hero.start.design = std::move(reading.parts);
        hero.start.designPlaced.assign(hero.start.design.size(), false);
        return;
    }
    data.resize(from); // the others get the hero bare
    hero.start.designRefused = true;
    strike(id, conn, static_cast<int>(Kind::Create),
           "the design of " + viewText(hero.create.viewId) + " from actor " +
               std::to_string(conn.actor) + ": " + reading.fault + "; the hero starts bare");
}

bool RoomHost::Impl::judgeDesignPart(int id, Connection& conn, const Object& hero, const Create& m,
                                     int& entry) {
    entry = 0;
    const std::size_t at = def.rules.designs.partEntry;
    const int* claimed = at < m.data.size() ? std::get_if<int>(&m.data[at]) : nullptr;
    if (!def.rules.designs.read || !claimed || *claimed < 1) {
        return true; // a part grown in the match
    }
    const std::string what = "part " + viewText(m.viewId) + " as entry " +
                             std::to_string(*claimed) + " of the design of " +
                             viewText(hero.create.viewId) + " from actor " +
                             std::to_string(conn.actor);
    if (hero.start.designRefused) {
        refuse(what + ": its design was refused"); // counted once, with the design
        return false;
    }
    const auto k = static_cast<std::size_t>(*claimed);
    std::string fault;
    if (k > hero.start.design.size()) {
        fault = "the design has " + std::to_string(hero.start.design.size()) + " entries";
    } else if (hero.start.designPlaced[k - 1]) {
        fault = "the entry is placed already";
    } else {
        const RoomRules::DesignedPart& want = hero.start.design[k - 1];
        if (m.templateName != want.templateName) {
            fault = "the entry is a \"" + want.templateName + "\"";
        } else if (distance(m.position, want.position) > kPlaceSlack ||
                   std::abs(dot(m.rotation, engine::Quat::fromZ(want.zDegrees))) < kTurnMatch) {
            fault = "it stands or turns otherwise than the entry";
        }
    }
    if (!fault.empty()) {
        strike(id, conn, m, what + ": " + fault);
        return false;
    }
    entry = *claimed;
    return true;
}

void RoomHost::Impl::takeDesignEntry(Object& hero, int entry) {
    if (entry >= 1 && static_cast<std::size_t>(entry) <= hero.start.designPlaced.size()) {
        hero.start.designPlaced[static_cast<std::size_t>(entry) - 1] = true;
    }
}

bool RoomHost::Impl::inSpawnGrace(Room& room, const Object& o) const {
    const Object* hero = o.hero ? &o : room.findObject(o.heroView);
    return hero && hero->start.graceUntil > now();
}

void RoomHost::Impl::heardControllerCall(Object& o, const std::string& method) {
    if (o.hero && !def.rules.grace.endCall.empty() && method == def.rules.grace.endCall) {
        o.start.graceUntil = 0;
    }
}

void RoomHost::Impl::tellGraceOver(int connection, const Room& room, const Object& o) {
    const RoomRules::GraceRules& grace = def.rules.grace;
    if (!o.hero || o.create.ownerActor == 0 || grace.seconds <= 0 || grace.endCall.empty() ||
        o.start.graceUntil > now()) {
        return;
    }
    send(connection, Rpc{room.controllerOf(o), o.create.viewId, grace.endCall, false, 0});
}

} // namespace net
