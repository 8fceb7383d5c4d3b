// The room host as referee: every request made inside a room is judged here, against the
// game's RoomRules and what the host itself has recorded (who controls which view, the heroes
// and their parts, the destructions that earn a reward call), because a modified client can
// send anything. Rule breaking is answered here: refused, the sender told, counted, and a
// client that keeps at it disconnected.
#include <algorithm>

#include "platform/engine/log.h"
#include "platform/net/room_host_impl.h"

namespace net {

using namespace wire;
using namespace hosting;

namespace {

// A view that changed hands this recently may still get requests from its former
// controller that were on their way: those are refused without counting against it.
constexpr double kHandOverGrace = 2.0;

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

void RoomHost::Impl::refuse(const std::string& why) {
    engine::logWarning("net host: refused: " + why);
}

void RoomHost::Impl::strike(int id, Connection& conn, int request, const std::string& why,
                            bool logged) {
    if (!logged) {
        refuse(why);
    }
    ++traffic.refused;
    send(id, Refused{request, why});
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
    if (rules.creationsPerSecond <= 0) {
        return true;
    }
    const double t = now();
    const float burst = static_cast<float>(std::max(1, rules.creationBurst));
    if (conn.tokens < 0) {
        conn.tokens = burst;
    } else {
        conn.tokens = std::min(burst, conn.tokens + static_cast<float>(t - conn.tokensAt) *
                                                        rules.creationsPerSecond);
    }
    conn.tokensAt = t;
    if (conn.tokens < 1) {
        return false;
    }
    conn.tokens -= 1;
    return true;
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
    const int target = it->second.connection;
    auto t = connections.find(target);
    if (t != connections.end() && !t->second.closing) {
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
    self.info.properties[m.key] = m.value;
    toRoom(*conn.room, PlayerProperty{conn.actor, m.key, m.value}, conn.actor);
}

void RoomHost::Impl::handle(int id, Connection& conn, const PlayerNickname& m) {
    if (m.actor != 0 && m.actor != conn.actor) {
        strike(id, conn, m, "a nickname for another player");
        return;
    }
    conn.room->members[conn.actor].info.nickname = m.nickname;
    toRoom(*conn.room, PlayerNickname{conn.actor, m.nickname}, conn.actor);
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
            o.heroView = *heroId;
            ++hero->parts;
        }
    }
    if (!takeCreationToken(conn)) {
        if (o.heroView) {
            --room.findObject(o.heroView)->parts;
        }
        strike(id, conn, m, "creations faster than the room allows" + who);
        return;
    }
    room.addObject(std::move(o));
    toRoom(room, m, conn.actor);
}

void RoomHost::Impl::handle(int id, Connection& conn, const Destroy& m) {
    Room& room = *conn.room;
    std::vector<int> accepted;
    int refusedView = 0;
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
        if (object->hero) {
            conn.credits.push_back(conn.batch);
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
    if (rewardCall) {
        if (conn.credits.empty()) {
            conn.pendingRewards.push_back(out); // its destruction may come later in the batch
            return;
        }
        conn.credits.erase(conn.credits.begin());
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
        conn.credits.erase(conn.credits.begin());
        if (conn.room->findObject(r.viewId)) {
            toRoom(*conn.room, r);
        }
    }
    std::erase_if(conn.credits, [&](std::int64_t b) { return b < conn.batch; });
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
// the batch was on its way) are skipped without a word. What is accepted goes into the
// creation records and on to the other members, far heroes at their lower rate.
void RoomHost::Impl::handle(int id, Connection& conn, const Transforms& m) {
    if (m.senderActor != 0 && m.senderActor != conn.actor) {
        strike(id, conn, m, "transforms in the name of actor " + std::to_string(m.senderActor));
        return;
    }
    Room& room = *conn.room;
    ++traffic.transformBatches;
    Transforms out{conn.actor, {}};
    out.views.reserve(m.views.size());
    int refused = 0;
    int firstRefused = 0;
    bool counted = false;
    for (const ViewTransform& t : m.views) {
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
    if (!out.views.empty()) {
        relayTransforms(room, out);
    }
}
} // namespace net
