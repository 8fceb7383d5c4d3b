// The room host's rooms and joins: the hello, every request made outside a room (random
// joins, joins by name, room creation, seats, leaving), the keeper a room waits for, and what
// happens to a room as its members come and go.
#include <algorithm>
#include <utility>

#include "platform/engine/log.h"
#include "platform/net/room_host_impl.h"

namespace net {

using namespace wire;
using namespace hosting;

namespace {

// How often a room that waits for a keeper asks for one again while none is free.
constexpr double kKeeperAskSeconds = 1;
// Sent as it stands to a player who starts waiting, and used as the first half of the refusal when
// the wait runs out.
constexpr const char* kNoKeeperFree = "every room keeper is busy";

} // namespace

// The pointer is borrowed from rooms and dies with the room in closeRoom. One match is enough,
// since CreateRoom refuses a name that is taken.
Room* RoomHost::Impl::findRoom(const std::string& name) {
    for (auto& r : rooms) {
        if (r->name == name) {
            return r.get();
        }
    }
    return nullptr;
}

// Rooms are tried in the order they were created, so the oldest one that can be joined fills up
// first. A hidden room is passed over here but can still be joined by name.
Room* RoomHost::Impl::openRoom(const std::string& lobby) {
    for (auto& r : rooms) {
        if (r->lobby == lobby && r->isVisible && r->joinable()) {
            return r.get();
        }
    }
    return nullptr;
}

// Tells no one: the caller sends MasterChange where the members need it. The old master has to be
// saved before it is overwritten.
void RoomHost::Impl::setMaster(Room& room, int actor) {
    room.previousMaster = room.master;
    room.masterChangedAt = now();
    room.master = actor;
}

void RoomHost::Impl::join(Room& room, int connection, Connection& conn, std::string nickname,
                          Properties properties) {
    // Numbers only go up within a room, so a member who leaves and returns gets a new one.
    const int actor = room.nextActor++;
    const int before = room.master;
    if (conn.keeper) {
        // The keeper takes the master role even from a player who holds it; a player takes it only
        // when the room has no master.
        room.keeper = actor;
        setMaster(room, actor);
        properties.clear(); // a keeper brings no player's properties
    } else {
        if (room.master == 0) {
            setMaster(room, actor);
        }
        nickname = judgeName(std::move(nickname), actor);
        judgeJoiningScore(properties);
    }
    PlayerInfo info{actor, std::move(nickname), std::move(properties), conn.keeper};
    // Stored before Joined is built, so the list of players the newcomer receives includes itself.
    room.members[actor] = Member{connection, info, now()};
    roomsDirty = true;
    conn.room = &room;
    conn.actor = actor;

    Joined joined{room.name, actor, room.master, {}};
    for (const auto& [a, m] : room.members) {
        joined.players.push_back(m.info);
    }
    // Goes out ahead of the entities, so the newcomer knows its room, its own number and the
    // master before any object arrives.
    send(connection, joined);
    // A late joiner gets every live entity, in the order it was made.
    for (const Object& o : room.objects) {
        send(connection, o.create);
        tellGraceOver(connection, room, o);
    }
    toRoom(room, PlayerJoined{info}, actor);
    // Only a real handover is announced. If a keeper joins as actor 3 where actor 1 was master,
    // the others get MasterChange{3, 1}; the keeper already has the master from Joined.
    if (before != 0 && before != room.master) {
        toRoom(room, MasterChange{room.master, before}, actor);
    }
}

// A player joins now, or waits for the room's keeper while the room has not had one yet.
void RoomHost::Impl::admit(Room& room, int id, Connection& conn, std::string nickname,
                           Properties props) {
    // The first test keeps the order of arrival: while anyone is queued, a newcomer queues behind
    // them, even if the deadline has passed and expireKeeperWaits has not run yet.
    if (!room.waiting.empty() || (room.keeper == 0 && room.keeperDeadline > now())) {
        conn.waitingFor = &room;
        // Name and properties are parked on the connection, unjudged, until releaseWaiting hands
        // them to join.
        conn.nickname = std::move(nickname);
        conn.properties = std::move(props);
        room.waiting.push_back(id);
        roomsDirty = true;
        if (!room.keeperPromised) {
            send(id, RoomWaiting{kNoKeeperFree});
        }
        return;
    }
    join(room, id, conn, std::move(nickname), std::move(props));
}

// The answer decides whether expireKeeperWaits asks again: keeperAskAt matters only while no
// keeper is promised.
void RoomHost::Impl::askForKeeper(Room& room) {
    room.keeperPromised = def.wantKeeper(room.name, room.region, room.gameVersion);
    room.keeperAskAt = now() + kKeeperAskSeconds;
}

// The players that waited for the keeper join, in the order they came.
void RoomHost::Impl::releaseWaiting(Room& room) {
    std::vector<int> queue;
    queue.swap(room.waiting);
    // With the deadline at 0, admit no longer queues anyone, so if the keeper leaves later, new
    // players still join at once.
    room.keeperDeadline = 0;
    for (int id : queue) {
        auto it = connections.find(id);
        // An id in the queue may belong to a connection that is gone or no longer waits for this
        // room; it is skipped.
        if (it == connections.end() || it->second.waitingFor != &room) {
            continue;
        }
        Connection& c = it->second;
        // Cleared before join sets conn.room, so that a connection is never both waiting and a
        // member.
        c.waitingFor = nullptr;
        join(room, id, c, std::move(c.nickname), std::move(c.properties));
    }
}

void RoomHost::Impl::expireKeeperWaits() {
    const double t = now();
    // Rooms that ran out of time are gathered first, because refusing their players can close a
    // room and erase it from rooms during the loop. The pointers survive other closures, as each
    // room is held by its own unique_ptr.
    std::vector<Room*> due;
    for (auto& r : rooms) {
        if (r->waiting.empty() || r->keeper != 0) {
            continue;
        }
        if (r->keeperDeadline <= t) {
            due.push_back(r.get());
        } else if (!r->keeperPromised && r->keeperAskAt <= t) {
            askForKeeper(*r);
        }
    }
    for (Room* r : due) {
        // Logged before the refusal, after which the room may no longer exist.
        engine::logWarning("net host: no keeper came for room \"" + r->name +
                           "\": its players are refused it");
        refuseWaiting(*r, r->keeperPromised ? "no room keeper came: try again in a moment"
                                            : std::string(kNoKeeperFree) + ": try again soon");
    }
}

// A room nobody has joined is closed at the end, so the caller must not touch the reference
// afterwards.
void RoomHost::Impl::refuseWaiting(Room& room, const std::string& cause) {
    std::vector<int> queue;
    queue.swap(room.waiting);
    roomsDirty = true;
    for (int id : queue) {
        auto it = connections.find(id);
        if (it == connections.end() || it->second.waitingFor != &room) {
            continue;
        }
        it->second.waitingFor = nullptr;
        send(id, JoinFailed{false, cause});
    }
    if (room.members.empty()) {
        closeRoom(&room);
    }
}

// The member leaves: its own entities go on the others, the master role moves on, and a
// room without players is closed (its keeper is sent away).
void RoomHost::Impl::removeMember(Connection& conn) {
    // A connection that only waits has no room yet: it leaves the queue here, and the function
    // returns at the null check below.
    if (Room* waited = conn.waitingFor) {
        conn.waitingFor = nullptr;
        std::erase(waited->waiting, connectionIdOf(conn));
        if (waited->members.empty() && waited->waiting.empty()) {
            closeRoom(waited);
        }
    }
    // Room and number are copied before the connection is reset, as the rest of the function works
    // from them.
    Room* room = conn.room;
    const int actor = conn.actor;
    conn.room = nullptr;
    conn.actor = 0;
    conn.far.clear();
    conn.holdsFar = false;
    conn.credits.clear();
    if (!room) {
        return;
    }
    room->members.erase(actor);
    roomsDirty = true;
    if (room->keeper == actor) {
        room->keeper = 0;
    }
    // The ids are collected first, because erasing from room->objects while looping over it would
    // break the loop. They also serve for the messages below.
    std::vector<int> gone;
    for (const Object& o : room->objects) {
        if (o.create.ownerActor == actor) {
            gone.push_back(o.create.viewId);
        }
    }
    for (int viewId : gone) {
        room->eraseObject(viewId);
    }
    // Players still waiting keep the room open even when it has no player inside.
    if (room->playerCount() == 0 && room->waiting.empty()) {
        sendKeeperAway(*room);
        closeRoom(room);
        return;
    }
    // The 0 leaves no one out: the leaver is already off the member list.
    sendDestroyed(*room, gone, 0);
    toRoom(*room, PlayerLeft{actor});
    if (room->master == actor) {
        // The first remaining entry in members takes over, which can be the keeper or a player.
        setMaster(*room, room->members.begin()->first);
        toRoom(*room, MasterChange{room->master, actor});
    }
}

// Does nothing when the keeper itself was the one leaving, since removeMember has already set
// room.keeper to 0. The keeper's connection stays open and is free to join another room.
void RoomHost::Impl::sendKeeperAway(Room& room) {
    if (!room.keeper) {
        return;
    }
    auto m = room.members.find(room.keeper);
    room.keeper = 0;
    if (m == room.members.end()) {
        return;
    }
    // Read before the erase, which invalidates the iterator.
    const int id = m->second.connection;
    room.members.erase(m);
    auto it = connections.find(id);
    if (it != connections.end()) {
        it->second.room = nullptr;
        it->second.actor = 0;
        send(id, Left{});
    }
}

// Compares addresses, so conn must be the very object stored in connections; a copy gives 0.
int RoomHost::Impl::connectionIdOf(const Connection& conn) const {
    for (const auto& [id, c] : connections) {
        if (&c == &conn) {
            return id;
        }
    }
    return 0;
}

void RoomHost::Impl::detach(int connection) {
    auto it = connections.find(connection);
    if (it == connections.end()) {
        return;
    }
    // Must come before the erase: removeMember uses the connection and looks up its id in
    // connections.
    removeMember(it->second);
    connections.erase(it);
}

void RoomHost::Impl::closeRoom(Room* room) {
    roomsDirty = true;
    // Every pointer to the room is cleared before the room is destroyed, or the connections would
    // be left with dangling ones. No message is sent from here; callers send their own.
    for (auto& [id, c] : connections) {
        if (c.room == room) {
            c.room = nullptr;
            c.actor = 0;
        }
        if (c.waitingFor == room) {
            c.waitingFor = nullptr;
        }
    }
    std::erase_if(rooms, [room](const std::unique_ptr<Room>& r) { return r.get() == room; });
}

void RoomHost::Impl::sendDestroyed(Room& room, const std::vector<int>& ids, int exceptActor) {
    for (const Destroy& d : destructionsOf(ids)) {
        toRoom(room, d, exceptActor);
    }
}

// On true the request has already been answered with a strike, and the handler must return at
// once. Waiting for a keeper counts as being in a room.
bool RoomHost::Impl::busy(int id, Connection& conn, int request) {
    if (conn.room || conn.waitingFor) {
        strike(id, conn, request, "a join from a client already in a room");
        return true;
    }
    return false;
}

void RoomHost::Impl::handle(int id, Connection& conn, const Hello& m) {
    if (conn.greeted) {
        strike(id, conn, m, "a second hello");
        return;
    }
    if (!m.keeperPass.empty()) {
        // A host with no pass configured refuses every keeper. A hello without a pass skips this
        // check and is a player's.
        if (def.keeperPass.empty() || m.keeperPass != def.keeperPass) {
            // Never logged: it may be a mistyped secret.
            engine::logWarning("net host: connection " + std::to_string(id) +
                               " closed: a keeper's hello with a wrong pass");
            closeByHost(id, conn);
            return;
        }
        conn.keeper = true;
    }
    conn.greeted = true;
    conn.region = m.region;
    conn.gameVersion = m.gameVersion;
    // Region "eu" and version "1.4" give "eu/1.4". Joins compare this whole string, so players of
    // different regions or versions do not meet.
    conn.lobby = m.region + "/" + m.gameVersion;
    send(id, Welcome{def.pingMs});
}

void RoomHost::Impl::handle(int id, Connection& conn, const JoinRandom& m) {
    if (busy(id, conn, static_cast<int>(m.kKind))) {
        return;
    }
    if (conn.keeper) {
        strike(id, conn, m, "a random join from a keeper");
        return;
    }
    if (Room* r = openRoom(conn.lobby)) {
        admit(*r, id, conn, m.nickname, m.properties);
        return;
    }
    // The flag is true here and for an unheld seat, and false for the refusals tied to a
    // particular room.
    send(id, JoinFailed{true, "no open room"});
}

void RoomHost::Impl::handle(int id, Connection& conn, const JoinRoom& m) {
    if (busy(id, conn, static_cast<int>(m.kKind))) {
        return;
    }
    Room* room = findRoom(m.name);
    // A room in another lobby gets the same answer as one that does not exist.
    if (!room || room->lobby != conn.lobby) {
        send(id, JoinFailed{false, "no room named \"" + m.name + "\""});
        return;
    }
    if (conn.keeper) {
        if (room->keeper != 0) {
            send(id, JoinFailed{false, "the room has its keeper"});
            return;
        }
        // The keeper joins first, so that the queued players enter with it as master. It skips the
        // joinable check below, so a full or closed room still takes its keeper.
        join(*room, id, conn, m.nickname, {});
        releaseWaiting(*room);
        return;
    }
    if (!room->joinable()) {
        send(id, JoinFailed{false, "the room is full or closed"});
        return;
    }
    admit(*room, id, conn, m.nickname, m.properties);
}

void RoomHost::Impl::handle(int id, Connection& conn, const CreateRoom& m) {
    if (busy(id, conn, static_cast<int>(m.kKind))) {
        return;
    }
    if (conn.keeper) {
        strike(id, conn, m, "a room creation from a keeper");
        return;
    }
    if (def.joinBeforeCreating && m.name.empty()) {
        if (Room* r = openRoom(conn.lobby)) {
            admit(*r, id, conn, m.nickname, m.properties);
            return;
        }
    }
    std::string name = m.name;
    if (name.empty()) {
        // Skips serials whose name a player has already chosen: with an empty prefix and "room-7"
        // taken, the next try is "room-8".
        do {
            name = "room-" + def.roomNamePrefix + std::to_string(nextRoomSerial++);
        } while (findRoom(name));
    } else if (findRoom(name)) {
        send(id, JoinFailed{false, "a room named \"" + name + "\" exists"});
        return;
    }
    auto owned = std::make_unique<Room>();
    // Stays valid after the move into rooms, which transfers the pointer and not the Room itself.
    Room& room = *owned;
    room.name = name;
    room.lobby = conn.lobby;
    room.region = conn.region;
    room.gameVersion = conn.gameVersion;
    room.isVisible = m.isVisible;
    room.isOpen = m.isOpen;
    room.maxPlayers = m.maxPlayers;
    rooms.push_back(std::move(owned));
    // Without a pass no keeper could get through the hello, so waiting for one would be pointless.
    if (def.wantKeeper && !def.keeperPass.empty()) {
        // Set before admit, so the creator waits too. Created at 100 with a wait of 10, the room
        // asks again about every second until a keeper is promised, and its players are refused at
        // the first check from 110 on.
        room.keeperDeadline = now() + def.keeperWaitSeconds;
        askForKeeper(room);
    }
    admit(room, id, conn, m.nickname, m.properties);
}

// Seats are held by the servers of a cluster, which take their claims before a host sees
// them: a host alone holds none, and answers as to a random join that found no room.
void RoomHost::Impl::handle(int id, Connection& conn, const ClaimSeat& m) {
    if (busy(id, conn, static_cast<int>(m.kKind))) {
        return;
    }
    send(id, JoinFailed{true, "no seat is held for that ticket"});
}

// Also theirs: a host alone sends no one on to another server, so there is nothing to check
// and no seat to give up; the join asked again after it is answered as any other.
void RoomHost::Impl::handle(int, Connection&, const RedirectFailed&) {}

void RoomHost::Impl::handle(int id, Connection& conn, const LeaveRoom& m) {
    if (!conn.room && !conn.waitingFor) {
        strike(id, conn, m, "leaving without a room");
        return;
    }
    // Covers a player who gives up waiting as well as a member. The connection itself stays, so
    // Left can still be sent and a new join is possible.
    removeMember(conn);
    send(id, Left{});
}
} // namespace net
