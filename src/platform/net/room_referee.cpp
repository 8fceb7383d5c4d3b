// The room host as referee: every request made inside a room is judged here, against the
// game's RoomRules and what the host itself has recorded (who controls which view, the heroes
// and their parts, the destructions that earn a reward call), because a modified client can
// send anything. Rule breaking is answered here: refused, the sender told, counted, and a
// client that keeps at it disconnected.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/engine/log.h"
#include "platform/net/room_host_impl.h"

namespace net {

using namespace wire;
using namespace hosting;

namespace {

// A view that changed hands this recently may still get requests from its former
// controller that were on their way: those are refused without counting against it.
constexpr double kHandOverGrace = 2.0;

// A hero that moved less than this between two updates stood still (the idle rule's measure).
constexpr float kStill = 0.00001f;

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

void RoomHost::Impl::refuse(const std::string& why) {
    engine::logWarning("net host: refused: " + why);
}

void RoomHost::Impl::tell(int id, int request, const std::string& why) {
    refuse(why);
    ++traffic.refused;
    send(id, Refused{request, why});
}

void RoomHost::Impl::strike(int id, Connection& conn, int request, const std::string& why,
                            bool logged) {
    if (logged) {
        ++traffic.refused;
        send(id, Refused{request, why});
    } else {
        tell(id, request, why);
    }
    const RoomRules& rules = def.rules;
    if (rules.strikeLimit <= 0 || conn.closing) {
        return;
    }
    const double t = now();
    conn.strikes = std::max(0.0f, conn.strikes - static_cast<float>(t - conn.strikesAt) *
                                                     rules.strikesForgivenPerSecond);
    conn.strikesAt = t;
    conn.strikes += 1;
    if (conn.strikes > rules.strikeLimit) {
        engine::logWarning("net host: connection " + std::to_string(id) +
                           " closed: it kept breaking the room's rules");
        ++traffic.disconnected;
        closeByHost(id, conn);
    }
}

bool RoomHost::Impl::handedOver(const Room& room, const Connection& conn, const Object& o) const {
    return o.create.ownerActor == 0 && conn.actor == room.previousMaster &&
           now() - room.masterChangedAt < kHandOverGrace;
}

bool RoomHost::Impl::takeCreationToken(Connection& conn) {
    const RoomRules& rules = def.rules;
    return rules.creationsPerSecond <= 0 ||
           conn.creations.take(now(), rules.creationsPerSecond, std::max(1, rules.creationBurst));
}

std::string RoomHost::Impl::heroCreationFault(Room& room, const Connection& conn, const Create& m) {
    const RoomRules& rules = def.rules;
    const float edge = rules.motion.arenaHalf;
    if (edge > 0 && (std::abs(m.position.x) > edge || std::abs(m.position.y) > edge)) {
        return "a hero made outside the arena";
    }
    const RoomRules::HeroPace& pace = rules.heroPace;
    if (m.ownerActor != 0) {
        const double since = now() - conn.heroGoneAt;
        if (since < pace.respawnSeconds) {
            return "a hero " + secondsText(since) +
                   " after the last one went, sooner than a respawn";
        }
    } else if (pace.roomHeroesPerSecond > 0 &&
               !room.roomHeroPace.take(now(), pace.roomHeroesPerSecond,
                                       std::max(1, pace.roomHeroBurst))) {
        return "room-owned heroes faster than the room adds them";
    }
    return {};
}

// Only the master hands its role on; the game's own requests from other clients (its
// pause handler asks for the next player) are refused without counting against them.
void RoomHost::Impl::handle(int, Connection& conn, const MasterChange& m) {
    Room& room = *conn.room;
    if (conn.actor != room.master) {
        refuse("master change to actor " + std::to_string(m.actor) + " from actor " +
               std::to_string(conn.actor) + ", which is not the master");
        return;
    }
    if (!room.members.count(m.actor)) {
        refuse("master change to actor " + std::to_string(m.actor) + ", not in the room");
        return;
    }
    if (m.expected != room.master) {
        engine::logInfo("net host: master change to actor " + std::to_string(m.actor) +
                        " ignored: the master is actor " + std::to_string(room.master));
        return;
    }
    if (m.actor == room.master) {
        return;
    }
    const int previous = room.master;
    setMaster(room, m.actor);
    toRoom(room, MasterChange{m.actor, previous});
}

void RoomHost::Impl::handle(int id, Connection& conn, const CloseConnection& m) {
    Room& room = *conn.room;
    if (room.master != conn.actor) {
        strike(id, conn, m, "closing a connection is for the master client");
        return;
    }
    auto it = room.members.find(m.actor);
    if (it == room.members.end() || m.actor == conn.actor || m.actor == room.keeper) {
        refuse("closing the connection of actor " + std::to_string(m.actor));
        return;
    }
    // The master's idle rule, checked by the host's own records: the hero it relayed has not
    // moved for the idle time.
    if (def.rules.idleSeconds > 0) {
        const Object* hero = nullptr;
        if (auto h = room.heroOf.find(m.actor); h != room.heroOf.end()) {
            hero = room.findObject(h->second);
        }
        const double still = hero ? now() - hero->motion.stillSince : 0;
        if (!hero || still < def.rules.idleSeconds - def.rules.idleTolerance) {
            strike(id, conn, m,
                   "closing the connection of actor " + std::to_string(m.actor) +
                       (hero ? ", whose hero moved " + secondsText(still) + " ago"
                             : ", which has no hero"));
            return;
        }
    }
    const int target = it->second.connection;
    auto t = connections.find(target);
    if (t != connections.end() && !t->second.closing) {
        engine::logInfo("net host: actor " + std::to_string(m.actor) + " of room \"" + room.name +
                        "\" closed by the master: idle");
        closeByHost(target, t->second);
    }
}

void RoomHost::Impl::handle(int id, Connection& conn, const PlayerProperty& m) {
    if (m.actor != 0 && m.actor != conn.actor) {
        strike(id, conn, m, "a property for another player");
        return;
    }
    if (conn.keeper && listed(def.rules.playerOnlyProperties, m.key)) {
        strike(id, conn, m, "the property \"" + m.key + "\" from the room's keeper");
        return;
    }
    Member& self = conn.room->members[conn.actor];
    if (!self.info.properties.count(m.key) && self.info.properties.size() >= kMaxProperties) {
        strike(id, conn, m, "more than " + std::to_string(kMaxProperties) + " properties");
        return;
    }
    if (m.key == def.rules.score.property &&
        !judgeScore(id, conn, static_cast<int>(m.kKind), "its player", m.value, self.joinedAt,
                    self.kills)) {
        return;
    }
    self.info.properties[m.key] = m.value;
    toRoom(*conn.room, PlayerProperty{conn.actor, m.key, m.value}, conn.actor);
}

void RoomHost::Impl::handle(int id, Connection& conn, const PlayerNickname& m) {
    if (m.actor != 0 && m.actor != conn.actor) {
        strike(id, conn, m, "a nickname for another player");
        return;
    }
    std::string name = judgeName(m.nickname, conn.actor);
    conn.room->members[conn.actor].info.nickname = name;
    // A replaced name goes back to its sender too, so that it shows what the others see.
    toRoom(*conn.room, PlayerNickname{conn.actor, name}, name == m.nickname ? conn.actor : 0);
}

void RoomHost::Impl::handle(int id, Connection& conn, const Create& m) {
    Room& room = *conn.room;
    const RoomRules& rules = def.rules;
    const std::string who = " from actor " + std::to_string(conn.actor);
    if (m.viewId / kViewsPerActor != conn.actor) {
        strike(id, conn, m,
               "view " + std::to_string(m.viewId) + " is outside the range of actor " +
                   std::to_string(conn.actor));
        return;
    }
    const bool roomOwned = m.ownerActor == 0;
    if (m.ownerActor != conn.actor && !(roomOwned && room.master == conn.actor)) {
        strike(id, conn, m, "a creation owned by actor " + std::to_string(m.ownerActor) + who);
        return;
    }
    if (conn.keeper && !roomOwned) {
        strike(id, conn, m, "a creation of its own from the room's keeper");
        return;
    }
    if (room.findObject(m.viewId)) {
        strike(id, conn, m, "view " + std::to_string(m.viewId) + " exists");
        return;
    }
    Object o{m};
    o.createdAt = now();
    o.motion.claimed = m.position;
    o.motion.stillSince = o.createdAt;
    int designEntry = 0; // a part of its hero's design: its entry
    if (!rules.heroTemplate.empty()) {
        o.hero = m.templateName == rules.heroTemplate;
        const bool part = listed(rules.partTemplates, m.templateName);
        if (!o.hero && !part) {
            strike(id, conn, m, "a creation of \"" + m.templateName + "\"" + who);
            return;
        }
        if (o.hero && roomOwned && rules.maxRoomHeroes > 0 &&
            room.roomHeroes >= rules.maxRoomHeroes) {
            strike(id, conn, m,
                   "more than " + std::to_string(rules.maxRoomHeroes) + " room-owned heroes");
            return;
        }
        if (o.hero && !roomOwned && room.heroOf.count(m.ownerActor)) {
            strike(id, conn, m, "a second hero" + who);
            return;
        }
        if (o.hero) {
            if (const std::string fault = heroCreationFault(room, conn, m); !fault.empty()) {
                strike(id, conn, m, fault + who);
                return;
            }
        }
        if (part) {
            const auto index = static_cast<std::size_t>(rules.partHeroIndex);
            const int* heroId = index < m.data.size() ? std::get_if<int>(&m.data[index]) : nullptr;
            Object* hero = heroId ? room.findObject(*heroId) : nullptr;
            if (!hero || !hero->hero) {
                strike(id, conn, m, "a part of no hero" + who);
                return;
            }
            if (hero->create.ownerActor != m.ownerActor) {
                strike(id, conn, m,
                       "a part of view " + std::to_string(*heroId) +
                           " owned otherwise than its hero" + who);
                return;
            }
            if (rules.maxPartsPerHero > 0 && hero->parts >= rules.maxPartsPerHero) {
                strike(id, conn, m,
                       "more than " + std::to_string(rules.maxPartsPerHero) + " parts on view " +
                           std::to_string(*heroId));
                return;
            }
            if (!judgeDesignPart(id, conn, *hero, m, designEntry)) {
                return;
            }
            o.heroView = *heroId;
            ++hero->parts;
            for (const RoomRules::PartBonus& b : rules.motion.partBonuses) {
                if (b.templateName == m.templateName) {
                    o.speedBonus = b.speed;
                    o.turnBonus = b.turn;
                }
            }
        }
    }
    if (!takeCreationToken(conn)) {
        if (o.heroView) {
            --room.findObject(o.heroView)->parts;
        }
        strike(id, conn, m, "creations faster than the room allows" + who);
        return;
    }
    if (o.hero) {
        startHero(id, conn, o);
    } else if (designEntry) {
        takeDesignEntry(*room.findObject(o.heroView), designEntry);
    }
    const Create relayed = o.create; // a refused design is not passed on
    room.addObject(std::move(o));
    toRoom(room, relayed, conn.actor);
}

void RoomHost::Impl::handle(int id, Connection& conn, const Destroy& m) {
    Room& room = *conn.room;
    std::vector<int> accepted;
    int refusedView = 0;
    int gracedView = 0; // a hero in its spawn grace takes no damage: nothing of it goes
    for (int viewId : m.viewIds) {
        const Object* object = room.findObject(viewId);
        if (!object) {
            continue; // already gone with its owner or its hero
        }
        if (room.controllerOf(*object) != conn.actor) {
            if (!handedOver(room, conn, *object) && refusedView == 0) {
                refusedView = viewId;
            }
            continue;
        }
        if (inSpawnGrace(room, *object)) {
            gracedView = gracedView ? gracedView : viewId;
            continue;
        }
        if (object->hero) {
            const double t = now();
            conn.credits.push_back(
                {conn.batch, viewId, object->create.position, t - object->createdAt});
            if (object->create.ownerActor != 0) {
                conn.heroGoneAt = t;
            }
            // Its parts go with it: every copy drops them with the hero's tree.
            std::vector<int> parts;
            for (const Object& o : room.objects) {
                if (o.heroView == viewId) {
                    parts.push_back(o.create.viewId);
                }
            }
            for (int p : parts) {
                room.eraseObject(p);
                accepted.push_back(p);
            }
        }
        room.eraseObject(viewId);
        accepted.push_back(viewId);
    }
    sendDestroyed(room, accepted, conn.actor);
    if (refusedView) {
        strike(id, conn, m,
               "destroying view " + std::to_string(refusedView) + " from actor " +
                   std::to_string(conn.actor) + ", which does not control it");
    }
    if (gracedView) {
        strike(id, conn, m,
               "destroying view " + std::to_string(gracedView) + " from actor " +
                   std::to_string(conn.actor) + ": its hero is in its spawn grace");
    }
}

// Only what the master controls goes: the players' own entities stay theirs.
void RoomHost::Impl::handle(int id, Connection& conn, const DestroyAll& m) {
    Room& room = *conn.room;
    if (room.master != conn.actor) {
        strike(id, conn, m, "destroying everything is for the master client");
        return;
    }
    std::vector<int> ids;
    for (const Object& o : room.objects) {
        if (room.controllerOf(o) == conn.actor) {
            ids.push_back(o.create.viewId);
        }
    }
    for (int viewId : ids) {
        room.eraseObject(viewId);
    }
    sendDestroyed(room, ids, conn.actor);
}

void RoomHost::Impl::handle(int id, Connection& conn, const Rpc& m) {
    Room& room = *conn.room;
    const RoomRules& rules = def.rules;
    Rpc out = m;
    out.senderActor = conn.actor;
    const bool controllerCall = listed(rules.controllerCalls, m.method);
    const bool rewardCall = !rules.rewardCall.empty() && m.method == rules.rewardCall;
    const bool anyListed = !rules.controllerCalls.empty() || !rules.rewardCall.empty();
    if (anyListed && !controllerCall && !rewardCall) {
        strike(id, conn, m, "a remote call \"" + m.method + "\", which the room does not relay");
        return;
    }
    const Object* object = room.findObject(m.viewId);
    if (anyListed && !object) {
        return; // its entity has just gone: nobody would run it
    }
    if (controllerCall && room.controllerOf(*object) != conn.actor) {
        if (handedOver(room, conn, *object)) {
            refuse("\"" + m.method + "\" from the former master");
        } else {
            strike(id, conn, m,
                   "\"" + m.method + "\" on view " + std::to_string(m.viewId) + " from actor " +
                       std::to_string(conn.actor) + ", which does not control it");
        }
        return;
    }
    if (controllerCall) {
        heardControllerCall(*room.findObject(m.viewId), m.method);
    }
    if (rewardCall) {
        if (conn.credits.empty()) {
            conn.pendingRewards.push_back(out); // its destruction may come later in the batch
            return;
        }
        creditKill(id, conn, out);
        return;
    }
    if (m.method == rules.score.botCall && object->hero && object->create.ownerActor == 0 &&
        !judgeScore(id, conn, static_cast<int>(m.kKind), "view " + std::to_string(m.viewId),
                    m.argument, object->createdAt, object->kills)) {
        return;
    }
    toRoom(room, out); // every copy, the sender's own included
}

void RoomHost::Impl::settleBatch(int id, Connection& conn) {
    std::vector<Rpc> pending;
    pending.swap(conn.pendingRewards);
    for (const Rpc& r : pending) {
        if (conn.closing || !conn.room) {
            break;
        }
        if (conn.credits.empty()) {
            strike(id, conn, static_cast<int>(Kind::Rpc),
                   "\"" + r.method + "\" from actor " + std::to_string(conn.actor) +
                       ", which destroyed no hero of its own");
            continue;
        }
        creditKill(id, conn, r);
    }
    std::erase_if(conn.credits, [&](const KillCredit& c) { return c.batch < conn.batch; });
}

void RoomHost::Impl::handle(int id, Connection& conn, const LoadScene& m) {
    Room& room = *conn.room;
    if (room.master != conn.actor) {
        strike(id, conn, m, "a room scene load is for the master client");
        return;
    }
    // Every following client loses its copies with the old scene.
    room.clearObjects();
    toRoom(room, m, conn.actor);
}

// Only the controller of a view may move it: the others' transforms are refused (one
// logged line per batch). Views that are gone (destroyed, or left with their owner while
// the batch was on its way) are skipped without a word. A view named twice counts once, its
// last transform; a hero's is judged against what it can do. What is accepted goes into the
// creation records and on to the other members at each view's pace, far heroes at their
// lower rate.
void RoomHost::Impl::handle(int id, Connection& conn, const Transforms& m) {
    if (m.senderActor != 0 && m.senderActor != conn.actor) {
        strike(id, conn, m, "transforms in the name of actor " + std::to_string(m.senderActor));
        return;
    }
    Room& room = *conn.room;
    ++traffic.transformBatches;
    // The last transform of each view, in the order of their first.
    std::vector<ViewTransform> latest;
    latest.reserve(m.views.size());
    std::unordered_map<int, std::size_t> at;
    for (const ViewTransform& t : m.views) {
        auto [it, fresh] = at.try_emplace(t.viewId, latest.size());
        if (fresh) {
            latest.push_back(t);
        } else {
            latest[it->second] = t;
            ++traffic.transformsRepeated;
        }
    }
    Transforms out{conn.actor, {}};
    out.views.reserve(latest.size());
    int refused = 0;
    int firstRefused = 0;
    bool counted = false;
    int jumps = 0;
    int firstJump = 0;
    for (ViewTransform& t : latest) {
        Object* object = room.findObject(t.viewId);
        if (!object) {
            continue;
        }
        if (room.controllerOf(*object) != conn.actor) {
            if (refused++ == 0) {
                firstRefused = t.viewId;
            }
            counted = counted || !handedOver(room, conn, *object);
            continue;
        }
        if (object->hero) {
            if (!judgeMotion(*object, t)) {
                if (jumps++ == 0) {
                    firstJump = t.viewId;
                }
                continue;
            }
            if (distance(t.position, object->create.position) > kStill) {
                object->motion.stillSince = now();
            }
        }
        object->create.position = t.position;
        object->create.rotation = t.rotation;
        out.views.push_back(t);
    }
    traffic.transformsAccepted += static_cast<std::int64_t>(out.views.size());
    traffic.transformsRefused += refused;
    if (refused > 0) {
        const std::string why = std::to_string(refused) + " transform(s) from actor " +
                                std::to_string(conn.actor) + ", which does not control view " +
                                std::to_string(firstRefused);
        if (counted) {
            strike(id, conn, m, why);
        } else {
            refuse(why);
        }
    }
    if (jumps > 0) {
        tell(id, static_cast<int>(m.kKind),
             std::to_string(jumps) + " transform(s) from actor " + std::to_string(conn.actor) +
                 " that jump farther than any motion goes, of view " + std::to_string(firstJump));
    }
    if (!out.views.empty()) {
        relayPaced(room, std::move(out));
    }
}
} // namespace net
