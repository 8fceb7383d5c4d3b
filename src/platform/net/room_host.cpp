/*
 * Decides what the clients of a set of game rooms may do and passes accepted requests on to the
 * other members. Bytes enter through receive, are decoded by handleBytes, sorted by dispatch and
 * carried out by a handler, which checks the sender, updates the Room records and answers through
 * send or toRoom. Closing a connection and announcing room changes wait until the request is done,
 * so a handler can keep its reference to the connection. tick has to be called regularly: held
 * transforms, and players whose keeper does not come, are released there.
 */
#include "platform/net/room_host.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <list>
#include <map>
#include <optional>
#include <unordered_map>

#include "platform/engine/log.h"
#include "platform/net/net_messages.h"

namespace net {

using namespace wire;

namespace {

// A view that changed hands this recently may still get requests from its former
// controller that were on their way: those are refused without counting against it.
constexpr double kHandOverGrace = 2.0;

// An empty list matches nothing, so a caller that takes an empty list to mean "no rule" has to
// test for that itself, as the Rpc handler does with anyListed.
bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A live networked entity as the host keeps it: its creation with the last local transform
// its controller sent, and what the rules need to know about it.
struct Object {
    // Sent as it stands to late joiners, so it has to hold the current transform rather than the
    // one at creation.
    Create create;
    bool hero = false;
    int heroView = 0; // a part: the view of its hero
    // Compared with maxPartsPerHero. The Create handler raises it before the part is in the list,
    // and eraseObject lowers it.
    int parts = 0;    // a hero: its live parts
};

// Ties an actor number to the connection behind it. The info is what later joiners receive in
// Joined, so property and nickname changes have to be written here as well as relayed.
struct Member {
    int connection = 0;
    PlayerInfo info;
};

struct Room {
    std::string name;
    std::string lobby; // region and game version: rooms are only found within one lobby
    std::string region;
    std::string gameVersion;
    bool isVisible = true;
    bool isOpen = true;
    int maxPlayers = 0;
    // Only goes up, so a number is not given out twice in one room. Room-owned entities keep view
    // ids from the range of the member that made them, even after it has left, and a reused number
    // could run into those.
    int nextActor = 1;
    int master = 0;
    int previousMaster = 0;
    // So far in the past that nothing falls within the hand-over grace before the first real
    // change.
    double masterChangedAt = -1e9;
    int keeper = 0;                // the keeper's actor, 0 without one
    std::map<int, Member> members; // by actor number, the keeper included
    // Players waiting for the keeper to come in before they join (connection ids, in order),
    // and until when they wait.
    std::vector<int> waiting;
    // On the clock of now(). At 0 no keeper is expected, and admit lets players straight in unless
    // others already wait.
    double keeperDeadline = 0;
    // The live networked entities, in creation order, found by view id through `byView`. A
    // list, so that entries stay put while others come and go.
    std::list<Object> objects;
    // Holds iterators into objects, so the two have to change together, as they do in addObject,
    // eraseObject and clearObjects.
    std::unordered_map<int, std::list<Object>::iterator> byView;

    // The hero of each player that has one, and how many heroes the room owns.
    std::unordered_map<int, int> heroOf;
    int roomHeroes = 0;

    // Returns null for an id that is not live. The pointer stays valid while other entities come
    // and go and ends with its own entry.
    Object* findObject(int viewId) {
        auto it = byView.find(viewId);
        return it == byView.end() ? nullptr : &*it->second;
    }
    // The caller must have ruled out an existing id: byView would be overwritten while the older
    // entry stayed in the list, out of reach.
    void addObject(Object o) {
        const int id = o.create.viewId;
        if (o.hero) {
            if (o.create.ownerActor == 0) {
                ++roomHeroes;
            } else {
                heroOf[o.create.ownerActor] = id;
            }
        }
        byView[id] = objects.insert(objects.end(), std::move(o));
    }
    // Takes back what was counted when the entity was created; an unknown id is ignored. The
    // counts are settled first, because o refers into the list entry that is destroyed at the end.
    void eraseObject(int viewId) {
        auto it = byView.find(viewId);
        if (it == byView.end()) {
            return;
        }
        const Object& o = *it->second;
        if (o.heroView) {
            if (Object* hero = findObject(o.heroView)) {
                --hero->parts;
            }
        }
        if (o.hero) {
            if (o.create.ownerActor == 0) {
                --roomHeroes;
            } else if (auto h = heroOf.find(o.create.ownerActor);
                       h != heroOf.end() && h->second == viewId) {
                // Reached only while the map names this very view, so an entry for another hero of
                // the same player would stay.
                heroOf.erase(h);
            }
        }
        objects.erase(it->second);
        byView.erase(it);
    }
    void clearObjects() {
        objects.clear();
        byView.clear();
        heroOf.clear();
        roomHeroes = 0;
    }
    // The actor whose copy of an entity is its own: the owner, or the master for room-owned.
    int controllerOf(const Object& o) const {
        // Room-owned entities follow the master without a change to their own records: when the
        // role moves from actor 2 to actor 5, the next call answers 5 for each of them.
        return o.create.ownerActor == 0 ? master : o.create.ownerActor;
    }
    // The keeper is a member but takes no player's place: a keeper and three others count as 3.
    int playerCount() const { return static_cast<int>(members.size()) - (keeper ? 1 : 0); }
    // A maxPlayers of 0 sets no limit of the room's own, which leaves kMaxRoomPlayers; a larger
    // wish is cut down to that too.
    int capacity() const {
        return maxPlayers == 0 ? kMaxRoomPlayers : std::min(maxPlayers, kMaxRoomPlayers);
    }
    // Waiting players already hold a place. With a capacity of 4, two players and one waiting make
    // 3, so one more may come, and then the room counts as full.
    bool joinable() const {
        return isOpen && playerCount() + static_cast<int>(waiting.size()) < capacity() &&
               nextActor <= kMaxActor;
    }
};

// The latest transform of a far hero held back for one recipient, and when that recipient
// last got one of it.
struct FarView {
    // Far enough back that the first far transform goes out at once instead of being held.
    double lastSent = -1e9;
    bool held = false;
    int senderActor = 0;
    ViewTransform transform;
};

// What the host knows about one link, from attach to detach. The actor number has a meaning only
// together with room, and the two are set and reset as a pair.
struct Connection {
    RoomHost::Sink sink;
    bool greeted = false;
    bool keeper = false;
    bool closing = false; // disconnected by the host: the rest of its batch is dropped
    std::string lobby;
    std::string region;
    std::string gameVersion;
    // Points at an entry of rooms without owning it; closeRoom clears it on every connection
    // before the room is destroyed.
    Room* room = nullptr;
    int actor = 0;
    Room* waitingFor = nullptr; // the room whose keeper it waits for
    std::string nickname;       // kept while it waits
    Properties properties;
    // Rule breaking: the pile of strikes, as of `strikesAt`.
    float strikes = 0;
    double strikesAt = 0;
    // Creations: the bucket, as of `tokensAt`.
    float tokens = -1; // full on first use
    double tokensAt = 0;
    // Reward calls: the batch in which each unspent destruction of a hero was made, the
    // calls of this batch that found none yet, and the batch being handled.
    std::vector<std::int64_t> credits;
    // Filled by the Rpc handler and emptied by settleBatch.
    std::vector<Rpc> pendingRewards;
    std::int64_t batch = 0;
    // Far heroes, by view id.
    std::unordered_map<int, FarView> far;
    // Lets flushFar pass over connections with nothing held. It may stay true after the last held
    // view has come near again, until the next flush corrects it.
    bool holdsFar = false;
};

} // namespace

struct RoomHost::Impl {
    RoomHostDef def;
    // A std::map leaves its entries in place, so a Connection reference stays good while others
    // attach or go; it ends when detach erases that entry.
    std::map<int, Connection> connections;
    int nextConnection = 1;
    // Held by pointer, so the Room addresses kept in connections survive when the vector grows or
    // closes a gap.
    std::vector<std::unique_ptr<Room>> rooms;
    int nextRoomSerial = 1;
    Traffic traffic;
    std::function<void(int)> onClosed;
    std::vector<int> toClose; // connections the host closes once the current request is done
    bool roomsDirty = false;  // roomsChanged is due once the current call is done

    // Several changes within one request give one announcement. The flag is cleared before the
    // callback, so a change made during it is announced by a later call instead of being lost.
    void announceRooms() {
        if (roomsDirty) {
            roomsDirty = false;
            if (def.roomsChanged) {
                def.roomsChanged();
            }
        }
    }

    double now() const {
        if (def.clock) {
            return def.clock();
        }
        using namespace std::chrono;
        // Seconds on a clock that does not run backwards. Only the difference between two readings
        // has a meaning.
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }

    // Counts one notice for each recipient, so a message to five members adds five. Nothing goes
    // out to a connection marked as closing.
    void deliver(Connection& c, const std::vector<std::uint8_t>& bytes) {
        if (c.sink && !c.closing) {
            ++traffic.notices;
            traffic.noticeBytes += static_cast<std::int64_t>(bytes.size());
            c.sink(bytes);
        }
    }
    void send(int connection, const Message& m) {
        auto it = connections.find(connection);
        if (it != connections.end()) {
            deliver(it->second, encode(m));
        }
    }
    // Encodes once and hands the same bytes to each member. Actor numbers start at 1, so the
    // default of 0 leaves nobody out.
    void toRoom(Room& room, const Message& m, int exceptActor = 0) {
        const std::vector<std::uint8_t> bytes = encode(m);
        for (const auto& [actor, member] : room.members) {
            if (actor == exceptActor) {
                continue;
            }
            auto it = connections.find(member.connection);
            if (it != connections.end()) {
                deliver(it->second, bytes);
            }
        }
    }

    // --- rule breaking ---------------------------------------------------------------------

    void refuse(const std::string& why) { engine::logWarning("net host: refused: " + why); }

    // A request that an honest client never sends: refused, the sender told, and counted
    // against it; past the limit the host closes its connection.
    void strike(int id, Connection& conn, int request, const std::string& why,
                bool logged = false) {
        // handleBytes sets logged, because decode has already written the reason to the log.
        if (!logged) {
            refuse(why);
        }
        ++traffic.refused;
        send(id, Refused{request, why});
        const RoomRules& rules = def.rules;
        // A limit of 0 or less turns the counting off: the sender is still refused and told, but
        // not closed for it.
        if (rules.strikeLimit <= 0 || conn.closing) {
            return;
        }
        const double t = now();
        // Old strikes drain with time, down to 0, before the new one is added. With 0.5 forgiven a
        // second, 3 strikes left alone for 4 seconds sink to 1, and the new one makes 2.
        conn.strikes = std::max(0.0f, conn.strikes - static_cast<float>(t - conn.strikesAt) *
                                                         rules.strikesForgivenPerSecond);
        conn.strikesAt = t;
        conn.strikes += 1;
        // The limit itself is still allowed: with 3, it takes a fourth strike before anything has
        // drained, as 4 > 3.
        if (conn.strikes > rules.strikeLimit) {
            engine::logWarning("net host: connection " + std::to_string(id) +
                               " closed: it kept breaking the room's rules");
            ++traffic.disconnected;
            closeByHost(id, conn);
        }
    }
    // Takes the request's kind from the message type, so handlers cannot name the wrong one.
    template <class M> void strike(int id, Connection& conn, const M&, const std::string& why) {
        strike(id, conn, static_cast<int>(M::kKind), why);
    }

    // The notice has to go before closing is set, since deliver drops everything for a closing
    // connection. The entry stays in the map until closePending, because callers up the stack
    // still use it.
    void closeByHost(int id, Connection& conn) {
        send(id, Disconnected{DisconnectCause::DisconnectByServer});
        conn.closing = true;
        toClose.push_back(id);
    }

    // Runs once no handler refers to a connection any more. An id may have been detached in the
    // meantime, hence the lookup. onClosed is called when the connection is already out of the
    // map.
    void closePending() {
        while (!toClose.empty()) {
            const int id = toClose.back();
            toClose.pop_back();
            if (connections.count(id)) {
                detach(id);
                if (onClosed) {
                    onClosed(id);
                }
            }
        }
    }

    // Whether a refused request about `o` may be one the sender made before control moved
    // away from it (the master changed a moment ago, and it was the master).
    bool handedOver(const Room& room, const Connection& conn, const Object& o) const {
        // If the master changes at 100.0, a refused request from the former master at 101.5 is let
        // off and one at 102.0 is not. A player's own entities do not change hands, so they get no
        // grace.
        return o.create.ownerActor == 0 && conn.actor == room.previousMaster &&
               now() - room.masterChangedAt < kHandOverGrace;
    }

    // --- rooms -------------------------------------------------------------------------------

    Room* findRoom(const std::string& name) {
        for (auto& r : rooms) {
            if (r->name == name) {
                return r.get();
            }
        }
        return nullptr;
    }

    // Call it only for a real change: it restarts the grace period and overwrites the one former
    // master that handedOver knows. Telling the members is left to the caller.
    void setMaster(Room& room, int actor) {
        room.previousMaster = room.master;
        room.masterChangedAt = now();
        room.master = actor;
    }

    // Puts the connection into the room and brings both sides up to date. A keeper takes the
    // master role from whoever has it; a player gets it only when there is no master yet.
    void join(Room& room, int connection, Connection& conn, std::string nickname,
              Properties properties) {
        const int actor = room.nextActor++;
        const int before = room.master;
        if (conn.keeper) {
            room.keeper = actor;
            setMaster(room, actor);
            properties.clear(); // a keeper brings no player's properties
        } else if (room.master == 0) {
            setMaster(room, actor);
        }
        PlayerInfo info{actor, std::move(nickname), std::move(properties), conn.keeper};
        // Added before the player list is built, so the newcomer finds itself in Joined.
        room.members[actor] = Member{connection, info};
        roomsDirty = true;
        conn.room = &room;
        conn.actor = actor;

        Joined joined{room.name, actor, room.master, {}};
        for (const auto& [a, m] : room.members) {
            joined.players.push_back(m.info);
        }
        send(connection, joined);
        // A late joiner gets every live entity, in the order it was made.
        for (const Object& o : room.objects) {
            send(connection, o.create);
        }
        toRoom(room, PlayerJoined{info}, actor);
        // The newcomer has read the master from Joined, so only the others have to hear that a
        // keeper took over. For the first member before is 0, and there is nobody to tell.
        if (before != 0 && before != room.master) {
            toRoom(room, MasterChange{room.master, before}, actor);
        }
    }

    // A player joins now, or waits for the room's keeper when one is on its way.
    void admit(Room& room, int id, Connection& conn, std::string nickname, Properties props) {
        // The first test keeps the order of arrival: while anyone waits, later players queue
        // behind, even when the deadline has passed and tick has not released the queue yet.
        if (!room.waiting.empty() || (room.keeper == 0 && room.keeperDeadline > now())) {
            conn.waitingFor = &room;
            conn.nickname = std::move(nickname);
            conn.properties = std::move(props);
            room.waiting.push_back(id);
            roomsDirty = true;
            return;
        }
        join(room, id, conn, std::move(nickname), std::move(props));
    }

    // The players that waited for the keeper join, in the order they came.
    void releaseWaiting(Room& room) {
        // The queue is taken out of the room before anyone joins, so nobody is counted both as
        // waiting and as a player. Clearing the deadline lets later players in directly.
        std::vector<int> queue;
        queue.swap(room.waiting);
        room.keeperDeadline = 0;
        for (int id : queue) {
            auto it = connections.find(id);
            if (it == connections.end() || it->second.waitingFor != &room) {
                continue;
            }
            Connection& c = it->second;
            // A connection is either in a room or waiting for one, so the wait ends before the
            // join begins.
            c.waitingFor = nullptr;
            join(room, id, c, std::move(c.nickname), std::move(c.properties));
        }
    }

    // The member leaves: its own entities go on the others, the master role moves on, and a
    // room without players is closed (its keeper is sent away).
    void removeMember(Connection& conn) {
        // A client may leave while it still waits. If that leaves neither members nor a queue, as
        // when a creator gives up before the keeper comes, the room is closed.
        if (Room* waited = conn.waitingFor) {
            conn.waitingFor = nullptr;
            std::erase(waited->waiting, connectionIdOf(conn));
            if (waited->members.empty() && waited->waiting.empty()) {
                closeRoom(waited);
            }
        }
        Room* room = conn.room;
        const int actor = conn.actor;
        conn.room = nullptr;
        conn.actor = 0;
        // Far views and credits belong to the room being left; if kept, they would carry over into
        // the next one.
        conn.far.clear();
        conn.holdsFar = false;
        conn.credits.clear();
        if (!room) {
            return;
        }
        // Erased first, so the notices below do not go to the leaver and playerCount no longer
        // includes it.
        room->members.erase(actor);
        roomsDirty = true;
        if (room->keeper == actor) {
            room->keeper = 0;
        }
        // Collected before erasing, because eraseObject changes the list being walked. Room-owned
        // entities stay and pass to the next master.
        std::vector<int> gone;
        for (const Object& o : room->objects) {
            if (o.create.ownerActor == actor) {
                gone.push_back(o.create.viewId);
            }
        }
        for (int viewId : gone) {
            room->eraseObject(viewId);
        }
        // closeRoom destroys the room, so the pointer must not be used after it, hence the return.
        // With no player left there is nobody to tell about entities or a new master.
        if (room->playerCount() == 0 && room->waiting.empty()) {
            sendKeeperAway(*room);
            closeRoom(room);
            return;
        }
        sendDestroyed(*room, gone, 0);
        toRoom(*room, PlayerLeft{actor});
        if (room->master == actor) {
            // Members are ordered by actor number and numbers only go up, so the longest-standing
            // member takes over: with 2, 4 and 7 in the room and 2 leaving, it is 4.
            setMaster(*room, room->members.begin()->first);
            toRoom(*room, MasterChange{room->master, actor});
        }
    }

    // The keeper is told that it has left but stays connected, so it can join another room.
    void sendKeeperAway(Room& room) {
        if (!room.keeper) {
            return;
        }
        auto m = room.members.find(room.keeper);
        room.keeper = 0;
        if (m == room.members.end()) {
            return;
        }
        const int id = m->second.connection;
        room.members.erase(m);
        auto it = connections.find(id);
        if (it != connections.end()) {
            it->second.room = nullptr;
            it->second.actor = 0;
            send(id, Left{});
        }
    }

    // Searches by address and so works only while the connection is in the map, which is why
    // detach removes the member before it erases the entry. The 0 for "not found" is an id attach
    // does not give out.
    int connectionIdOf(const Connection& conn) const {
        for (const auto& [id, c] : connections) {
            if (&c == &conn) {
                return id;
            }
        }
        return 0;
    }

    void detach(int connection) {
        auto it = connections.find(connection);
        if (it == connections.end()) {
            return;
        }
        removeMember(it->second);
        connections.erase(it);
    }

    // Clears the pointers to the room before freeing it; the caller's own pointer is dead on
    // return. Nobody is notified from here.
    void closeRoom(Room* room) {
        roomsDirty = true;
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

    // Splits long lists to stay within kMaxIdsPerMessage. If that were 100, 250 ids would go out
    // as 100, 100 and 50. An empty list sends nothing.
    void sendDestroyed(Room& room, const std::vector<int>& ids, int exceptActor) {
        for (std::size_t i = 0; i < ids.size(); i += kMaxIdsPerMessage) {
            const std::size_t end = std::min(ids.size(), i + kMaxIdsPerMessage);
            Destroy d;
            d.viewIds.assign(ids.begin() + static_cast<std::ptrdiff_t>(i),
                             ids.begin() + static_cast<std::ptrdiff_t>(end));
            toRoom(room, d, exceptActor);
        }
    }

    // --- requests outside a room ---------------------------------------------------------

    void handle(int id, Connection& conn, const Hello& m) {
        if (conn.greeted) {
            strike(id, conn, m, "a second hello");
            return;
        }
        if (!m.keeperPass.empty()) {
            // A pass that does not match closes the connection instead of letting it in as a
            // player, and a host with no pass set takes no keeper.
            if (def.keeperPass.empty() || m.keeperPass != def.keeperPass) {
                // Never logged: it may be a mistyped secret.
                engine::logWarning("net host: connection " + std::to_string(id) +
                                   " closed: a keeper's hello with a wrong pass");
                closeByHost(id, conn);
                return;
            }
            conn.keeper = true;
        }
        // From here on dispatch lets the other requests through. As a second hello is refused,
        // region, version and lobby stay fixed for the life of the connection.
        conn.greeted = true;
        conn.region = m.region;
        conn.gameVersion = m.gameVersion;
        // A region "eu" and a version "1.2" give the lobby "eu/1.2", and joins look only at rooms
        // created from the same one.
        conn.lobby = m.region + "/" + m.gameVersion;
        send(id, Welcome{def.pingMs});
    }

    // Gives the strike itself when it answers true, so callers only have to return. Waiting for a
    // keeper counts as being in a room.
    bool busy(int id, Connection& conn, int request) {
        if (conn.room || conn.waitingFor) {
            strike(id, conn, request, "a join from a client already in a room");
            return true;
        }
        return false;
    }

    void handle(int id, Connection& conn, const JoinRandom& m) {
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
        // True marks a failed search for an open room; failures about a room asked for by name
        // send false.
        send(id, JoinFailed{true, "no open room"});
    }

    // Seats are held by the servers of a cluster, which take their claims before a host sees
    // them: a host alone holds none, and answers as to a random join that found no room.
    void handle(int id, Connection& conn, const ClaimSeat& m) {
        if (busy(id, conn, static_cast<int>(m.kKind))) {
            return;
        }
        send(id, JoinFailed{true, "no seat is held for that ticket"});
    }

    // Rooms stay in the order they were created, so the oldest one that fits is filled first.
    Room* openRoom(const std::string& lobby) {
        for (auto& r : rooms) {
            if (r->lobby == lobby && r->isVisible && r->joinable()) {
                return r.get();
            }
        }
        return nullptr;
    }

    void handle(int id, Connection& conn, const JoinRoom& m) {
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
            // The keeper skips the joinable test, so a full or closed room still takes it. It
            // joins before the queue is released, so the waiting players come in with the keeper
            // already as their master.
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

    void handle(int id, Connection& conn, const CreateRoom& m) {
        if (busy(id, conn, static_cast<int>(m.kKind))) {
            return;
        }
        if (conn.keeper) {
            strike(id, conn, m, "a room creation from a keeper");
            return;
        }
        // Two clients that both found no room may both ask for one and would then sit alone in
        // two. With this option the second is put into the first one's room.
        if (def.joinBeforeCreating && m.name.empty()) {
            if (Room* r = openRoom(conn.lobby)) {
                admit(*r, id, conn, m.nickname, m.properties);
                return;
            }
        }
        std::string name = m.name;
        if (name.empty()) {
            // A client may have given its own room a name of this form, so the serial runs on
            // until a free name turns up.
            do {
                name = "room-" + def.roomNamePrefix + std::to_string(nextRoomSerial++);
            } while (findRoom(name));
        } else if (findRoom(name)) {
            send(id, JoinFailed{false, "a room named \"" + name + "\" exists"});
            return;
        }
        auto owned = std::make_unique<Room>();
        // The reference stays good after the move into rooms, because only the pointer moves and
        // the Room stays where it was allocated.
        Room& room = *owned;
        room.name = name;
        room.lobby = conn.lobby;
        room.region = conn.region;
        room.gameVersion = conn.gameVersion;
        room.isVisible = m.isVisible;
        room.isOpen = m.isOpen;
        room.maxPlayers = m.maxPlayers;
        rooms.push_back(std::move(owned));
        // The deadline has to be set before admit runs, as it is what makes the creator wait.
        // Without it the creator would join at once as master, and the keeper would take the role
        // away later.
        if (def.wantKeeper && !def.keeperPass.empty()) {
            room.keeperDeadline = now() + def.keeperWaitSeconds;
            def.wantKeeper(room.name, room.region, room.gameVersion);
        }
        admit(room, id, conn, m.nickname, m.properties);
    }

    void handle(int id, Connection& conn, const LeaveRoom& m) {
        if (!conn.room && !conn.waitingFor) {
            strike(id, conn, m, "leaving without a room");
            return;
        }
        removeMember(conn);
        send(id, Left{});
    }

    // --- requests inside a room ------------------------------------------------------------

    // Only the master hands its role on; the game's own requests from other clients (its
    // pause handler asks for the next player) are refused without counting against them.
    void handle(int, Connection& conn, const MasterChange& m) {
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
        // The request says which master it meant to replace. If actor 5 is the master but the
        // request expects 2, it was made for an earlier state and changes nothing, without a
        // strike.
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

    void handle(int id, Connection& conn, const CloseConnection& m) {
        Room& room = *conn.room;
        if (room.master != conn.actor) {
            strike(id, conn, m, "closing a connection is for the master client");
            return;
        }
        auto it = room.members.find(m.actor);
        // The target may have left while the request was on its way, so this is refused without a
        // strike. The master cannot close itself this way, nor the keeper.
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

    void handle(int id, Connection& conn, const PlayerProperty& m) {
        if (m.actor != 0 && m.actor != conn.actor) {
            strike(id, conn, m, "a property for another player");
            return;
        }
        if (conn.keeper && listed(def.rules.playerOnlyProperties, m.key)) {
            strike(id, conn, m, "the property \"" + m.key + "\" from the room's keeper");
            return;
        }
        Member& self = conn.room->members[conn.actor];
        // The limit applies to new keys only: a player that has kMaxProperties of them can still
        // change their values.
        if (!self.info.properties.count(m.key) && self.info.properties.size() >= kMaxProperties) {
            strike(id, conn, m, "more than " + std::to_string(kMaxProperties) + " properties");
            return;
        }
        // Stored for later joiners and relayed under the sender's real actor number, also when the
        // request gave 0. The sender gets no echo.
        self.info.properties[m.key] = m.value;
        toRoom(*conn.room, PlayerProperty{conn.actor, m.key, m.value}, conn.actor);
    }

    void handle(int id, Connection& conn, const PlayerNickname& m) {
        if (m.actor != 0 && m.actor != conn.actor) {
            strike(id, conn, m, "a nickname for another player");
            return;
        }
        conn.room->members[conn.actor].info.nickname = m.nickname;
        toRoom(*conn.room, PlayerNickname{conn.actor, m.nickname}, conn.actor);
    }

    // A token bucket: it fills at creationsPerSecond up to the burst, and each creation takes one
    // token. With a burst of 5 and 2 a second, five creations may come at once; after that, half a
    // second brings back 0.5 * 2 = 1 token, enough for one more.
    bool takeCreationToken(Connection& conn) {
        const RoomRules& rules = def.rules;
        if (rules.creationsPerSecond <= 0) {
            return true;
        }
        const double t = now();
        // At least 1, since a smaller bucket could not hold the whole token that a creation costs.
        const float burst = static_cast<float>(std::max(1, rules.creationBurst));
        // A negative level marks a bucket not used yet. Afterwards it does not fall below 0,
        // because a token is taken only when a whole one is there.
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

    // The checks run from the sender's identity to the room's rules, and the token comes last, so
    // a creation refused for another reason does not use one up. The entity is stored and relayed
    // only after all of them have passed.
    void handle(int id, Connection& conn, const Create& m) {
        Room& room = *conn.room;
        const RoomRules& rules = def.rules;
        const std::string who = " from actor " + std::to_string(conn.actor);
        // Each actor has its own block of ids. If kViewsPerActor were 1000, actor 3 would own 3000
        // to 3999, as 3999 / 1000 is 3. Clients can so choose ids without asking and not clash.
        if (m.viewId / kViewsPerActor != conn.actor) {
            strike(id, conn, m,
                   "view " + std::to_string(m.viewId) + " is outside the range of actor " +
                       std::to_string(conn.actor));
            return;
        }
        const bool roomOwned = m.ownerActor == 0;
        // Only the master may create for the room, and even then the id comes from the master's
        // own range.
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
        // Without a hero template no template names are checked, and the entity is stored as
        // neither hero nor part.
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
                // A part names its hero in its creation data. Data that is too short, a value that
                // is not an int, a view that is gone and a view that is no hero all end in the
                // same refusal. A negative index becomes a huge one in the cast and counts as too
                // short.
                const auto index = static_cast<std::size_t>(rules.partHeroIndex);
                const int* heroId =
                    index < m.data.size() ? std::get_if<int>(&m.data[index]) : nullptr;
                Object* hero = heroId ? room.findObject(*heroId) : nullptr;
                if (!hero || !hero->hero) {
                    strike(id, conn, m, "a part of no hero" + who);
                    return;
                }
                // With one owner for both, hero and part have the same controller and go together
                // when that player leaves.
                if (hero->create.ownerActor != m.ownerActor) {
                    strike(id, conn, m,
                           "a part of view " + std::to_string(*heroId) +
                               " owned otherwise than its hero" + who);
                    return;
                }
                if (rules.maxPartsPerHero > 0 && hero->parts >= rules.maxPartsPerHero) {
                    strike(id, conn, m,
                           "more than " + std::to_string(rules.maxPartsPerHero) +
                               " parts on view " + std::to_string(*heroId));
                    return;
                }
                o.heroView = *heroId;
                // Counted before the token is taken, so the refusal below has to take it back.
                // Once the part is stored, eraseObject does that.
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
        // The object is moved away here, so the relay uses the request itself.
        room.addObject(std::move(o));
        toRoom(room, m, conn.actor);
    }

    // Each id is judged on its own: what the sender controls goes, the rest stays, and the whole
    // message costs one strike at most. An id listed twice is gone the second time and is skipped.
    void handle(int id, Connection& conn, const Destroy& m) {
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
                // Each destroyed hero pays for one reward call. The batch number lets settleBatch
                // tell when the credit has lapsed.
                conn.credits.push_back(conn.batch);
                // Its parts go with it: every copy drops them with the hero's tree.
                std::vector<int> parts;
                for (const Object& o : room.objects) {
                    if (o.heroView == viewId) {
                        parts.push_back(o.create.viewId);
                    }
                }
                // Erasing the parts leaves object valid, as it points into a list, and lowers the
                // hero's count on the way. Their ids join the notice, and if the same message
                // lists them as well, they are found gone.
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
    void handle(int id, Connection& conn, const DestroyAll& m) {
        Room& room = *conn.room;
        if (room.master != conn.actor) {
            strike(id, conn, m, "destroying everything is for the master client");
            return;
        }
        // Collected first, because erasing would upset the walk over the list. Unlike Destroy,
        // this gives no credit for heroes.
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

    void handle(int id, Connection& conn, const Rpc& m) {
        Room& room = *conn.room;
        const RoomRules& rules = def.rules;
        // Whatever sender the message names is replaced by the actor the host knows for this
        // connection.
        Rpc out = m;
        out.senderActor = conn.actor;
        const bool controllerCall = listed(rules.controllerCalls, m.method);
        const bool rewardCall = !rules.rewardCall.empty() && m.method == rules.rewardCall;
        // With neither rule set, each call is relayed, even for a view the host does not know. As
        // soon as one is set, the two together are the full list of calls that pass.
        const bool anyListed = !rules.controllerCalls.empty() || !rules.rewardCall.empty();
        if (anyListed && !controllerCall && !rewardCall) {
            strike(id, conn, m,
                   "a remote call \"" + m.method + "\", which the room does not relay");
            return;
        }
        const Object* object = room.findObject(m.viewId);
        if (anyListed && !object) {
            return; // its entity has just gone: nobody would run it
        }
        // A controller call implies anyListed, so the return above has already dealt with a null
        // object.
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
            // The oldest credit is spent first, as it is the one that lapses soonest.
            conn.credits.erase(conn.credits.begin());
        }
        toRoom(room, out); // every copy, the sender's own included
    }

    // At the end of a batch: the reward calls that waited for their destruction take one
    // each, or are refused; destructions of the batch before this one are no longer credit.
    void settleBatch(int id, Connection& conn) {
        std::vector<Rpc> pending;
        // Swapped out, so nothing is left over for a later batch even when the loop stops early.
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
            // The credit is spent even if the view has gone in the meantime and nothing is
            // relayed.
            conn.credits.erase(conn.credits.begin());
            if (conn.room->findObject(r.viewId)) {
                toRoom(*conn.room, r);
            }
        }
        // A destruction in batch 7 is stamped 7. At the end of batch 7 it stays, as 7 < 7 is
        // false; it can still pay for a call in batch 8, and at the end of that batch it is
        // dropped.
        std::erase_if(conn.credits, [&](std::int64_t b) { return b < conn.batch; });
    }

    void handle(int id, Connection& conn, const LoadScene& m) {
        Room& room = *conn.room;
        if (room.master != conn.actor) {
            strike(id, conn, m, "a room scene load is for the master client");
            return;
        }
        // Every following client loses its copies with the old scene.
        room.clearObjects();
        // With the records already empty, creations for the new scene do not run into old view ids
        // or the limits on heroes.
        toRoom(room, m, conn.actor);
    }

    // Only the controller of a view may move it: the others' transforms are refused (one
    // logged line per batch). Views that are gone (destroyed, or left with their owner while
    // the batch was on its way) are skipped without a word. What is accepted goes into the
    // creation records and on to the other members, far heroes at their lower rate.
    void handle(int id, Connection& conn, const Transforms& m) {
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
        // The whole message costs one strike however many views were refused, and none when the
        // hand-over explains all of them.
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
            // Recorded even if a far recipient has to wait for it, so late joiners and the
            // distance test work with the newest place.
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

    // --- motion ------------------------------------------------------------------------------

    // Where a member's own hero is, when it has one.
    std::optional<engine::Vec3> heroPosition(Room& room, int actor) {
        // Only player-owned heroes are in heroOf. A member without one, such as the keeper, has no
        // place to measure from and is sent everything at the full rate.
        auto it = room.heroOf.find(actor);
        const Object* o = it == room.heroOf.end() ? nullptr : room.findObject(it->second);
        return o ? std::optional<engine::Vec3>(o->create.position) : std::nullopt;
    }

    // Sends the batch to the other members, leaving out for each the far heroes it heard of too
    // recently; those wait in its far map for flushFar. Entities that are not heroes are not held
    // back.
    void relayTransforms(Room& room, const Transforms& out) {
        const RoomRules& rules = def.rules;
        if (rules.farDistance <= 0 || rules.heroTemplate.empty()) {
            toRoom(room, out, out.senderActor);
            return;
        }
        // Which of the batch are heroes, and where.
        const double t = now();
        // A rate of 4 a second leaves 0.25 s between two sends. A rate of 0 or less gives a period
        // of 0, and then nothing is held.
        const double period = rules.farRate > 0 ? 1.0 / rules.farRate : 0;
        const float farSquared = rules.farDistance * rules.farDistance;
        std::vector<const ViewTransform*> heroes;
        for (const ViewTransform& v : out.views) {
            const Object* o = room.findObject(v.viewId);
            if (o && o->hero) {
                heroes.push_back(&v);
            }
        }
        if (heroes.empty()) {
            toRoom(room, out, out.senderActor);
            return;
        }
        // Encoded when first needed and then shared by the recipients that get the full batch.
        std::vector<std::uint8_t> whole;
        for (const auto& [actor, member] : room.members) {
            if (actor == out.senderActor) {
                continue;
            }
            auto cit = connections.find(member.connection);
            if (cit == connections.end()) {
                continue;
            }
            Connection& c = cit->second;
            const std::optional<engine::Vec3> own = heroPosition(room, actor);
            Transforms mine{out.senderActor, {}};
            bool held = false;
            for (const ViewTransform& v : out.views) {
                const bool isHero = std::find(heroes.begin(), heroes.end(), &v) != heroes.end();
                if (isHero && own) {
                    const float dx = v.position.x - own->x;
                    const float dy = v.position.y - own->y;
                    // Only x and y count, and both sides are squared to spare a root. With a
                    // distance of 30 the bound is 900: offsets of 24 and 20 give 576 + 400 = 976,
                    // which is far.
                    if (dx * dx + dy * dy > farSquared) {
                        FarView& f = c.far[v.viewId];
                        if (t - f.lastSent < period) {
                            traffic.transformsHeld += 1;
                            f.held = true;
                            f.senderActor = out.senderActor;
                            // A later transform overwrites this one, so the recipient gets the
                            // latest place and not the path to it.
                            f.transform = v;
                            c.holdsFar = true;
                            held = true;
                            continue;
                        }
                        // Whatever was held is older than this one; left marked as held, it would
                        // be sent later and move the hero back.
                        f.lastSent = t;
                        f.held = false;
                    } else if (auto it = c.far.find(v.viewId); it != c.far.end()) {
                        c.far.erase(it); // near again: nothing of it stays held
                    }
                }
                mine.views.push_back(v);
            }
            if (!held && mine.views.size() == out.views.size()) {
                if (whole.empty()) {
                    whole = encode(out);
                }
                deliver(c, whole);
            } else if (!mine.views.empty()) {
                deliver(c, encode(mine));
            }
        }
    }

    // Sends each recipient the held transforms of far heroes that are due.
    void flushFar() {
        // Without this step a hero that moves and then stops would stay at an outdated place for
        // far recipients, as no further transform would come to replace the held one.
        const RoomRules& rules = def.rules;
        if (rules.farDistance <= 0) {
            return;
        }
        const double t = now();
        const double period = rules.farRate > 0 ? 1.0 / rules.farRate : 0;
        for (auto& [id, c] : connections) {
            if (!c.holdsFar || !c.room) {
                continue;
            }
            // A Transforms message names one sender for all its views, so what is due is grouped
            // by sender and goes out as one message each.
            std::map<int, Transforms> bySender;
            bool stillHeld = false;
            for (auto it = c.far.begin(); it != c.far.end();) {
                FarView& f = it->second;
                const Object* o = c.room->findObject(it->first);
                if (!o) {
                    it = c.far.erase(it); // gone
                    continue;
                }
                // Advanced before the tests below, so that each of them can simply continue; f and
                // o still refer to the current entry.
                ++it;
                if (!f.held) {
                    continue;
                }
                if (c.room->controllerOf(*o) != f.senderActor) {
                    f.held = false; // moved by another since
                    continue;
                }
                if (t - f.lastSent < period) {
                    stillHeld = true;
                    continue;
                }
                f.lastSent = t;
                f.held = false;
                Transforms& batch = bySender[f.senderActor];
                batch.senderActor = f.senderActor;
                batch.views.push_back(f.transform);
            }
            c.holdsFar = stillHeld;
            for (const auto& [sender, batch] : bySender) {
                deliver(c, encode(batch));
            }
        }
    }

    void expireKeeperWaits() {
        const double t = now();
        std::vector<Room*> due;
        for (auto& r : rooms) {
            // A room with nobody waiting needs no release when its deadline passes, because admit
            // checks the deadline itself.
            if (!r->waiting.empty() && r->keeper == 0 && r->keeperDeadline <= t) {
                due.push_back(r.get());
            }
        }
        for (Room* r : due) {
            engine::logWarning("net host: no keeper came for room \"" + r->name +
                               "\": its players play without one");
            releaseWaiting(*r);
        }
    }

    // Closing comes before the announcement, so room changes caused by a closed connection are
    // announced in the same tick.
    void tick() {
        flushFar();
        expireKeeperWaits();
        closePending();
        announceRooms();
    }

    // --- dispatch ----------------------------------------------------------------------------

    template <class M> void dispatch(int id, Connection& conn, const M& m) {
        // The kind is known at compile time, so for each message type the branches of other kinds
        // fall away, and notices such as Welcome need no handle overload.
        constexpr Kind k = M::kKind;
        if constexpr (k == Kind::Welcome || k == Kind::ConnectFailed || k == Kind::JoinFailed ||
                      k == Kind::Joined || k == Kind::PlayerJoined || k == Kind::PlayerLeft ||
                      k == Kind::Left || k == Kind::Disconnected || k == Kind::Refused ||
                      k == Kind::Redirect) {
            strike(id, conn, m, std::string(kindName(k)) + " is not a request");
        } else if constexpr (k == Kind::Batch) {
            strike(id, conn, m, "a batch inside a batch");
        } else if constexpr (k == Kind::Hello) {
            // Comes before the greeted test, as hello is the request that sets it.
            handle(id, conn, m);
        } else if (!conn.greeted) {
            strike(id, conn, m, std::string(kindName(k)) + " before hello");
        } else if constexpr (k == Kind::JoinRandom || k == Kind::CreateRoom ||
                             k == Kind::JoinRoom || k == Kind::LeaveRoom || k == Kind::ClaimSeat) {
            handle(id, conn, m);
        } else if (!conn.room) {
            // Nothing to act on: sent before its join was answered, or after it left or was
            // sent away while the message was on its way. It changes nothing, so it is no
            // rule breaking either.
            if (!conn.waitingFor) {
                refuse(std::string(kindName(k)) + " from a client outside a room");
            }
        } else {
            handle(id, conn, m);
        }
    }

    // Decodes one message and acts on it. A batch is opened one level deep: its items come back
    // here with inBatch set, and a batch among them goes on to dispatch, which strikes it. Each
    // item tests closing anew, so once a strike closes the connection the rest is dropped.
    void handleBytes(int id, const std::uint8_t* bytes, std::size_t size, bool inBatch) {
        auto it = connections.find(id);
        if (it == connections.end() || it->second.closing) {
            return;
        }
        std::string why;
        std::optional<Message> m = decode(bytes, size, &why); // logs why not
        if (!m) {
            // Bytes that did not decode have no kind, so the refusal gives 0 as the request.
            strike(id, it->second, 0, why, true);
            return;
        }
        ++traffic.requests;
        if (auto* batch = std::get_if<Batch>(&*m); batch && !inBatch) {
            for (const auto& item : batch->items) {
                handleBytes(id, item.data(), item.size(), true);
            }
            return;
        }
        // The iterator is still good afterwards, because handlers only mark connections for
        // closing and leave the erasing to closePending.
        std::visit([&](const auto& msg) { dispatch(id, it->second, msg); }, *m);
    }
};

RoomHost::RoomHost(RoomHostDef def) : impl_(std::make_unique<Impl>()) {
    impl_->def = std::move(def);
}

RoomHost::~RoomHost() = default;

int RoomHost::attach(Sink sink) {
    // Ids start at 1 and are not reused, so a late call with an old id finds nothing instead of
    // reaching another client.
    const int id = impl_->nextConnection++;
    impl_->connections[id].sink = std::move(sink);
    return id;
}

void RoomHost::detach(int connection) {
    // The caller is dropping the link itself, so onClosed is not called for it.
    impl_->detach(connection);
    impl_->announceRooms();
}

void RoomHost::receive(int connection, const std::uint8_t* bytes, std::size_t size) {
    Impl& im = *impl_;
    auto it = im.connections.find(connection);
    if (it == im.connections.end()) {
        return; // a link the host has closed; the client learns it from its queue
    }
    // For the reward rule one receive is one batch, whether the bytes hold a Batch or a single
    // message.
    ++it->second.batch;
    im.handleBytes(connection, bytes, size, false);
    // Looked up again now that the handlers have run. A connection that is closing is not settled,
    // so its waiting reward calls are not relayed.
    it = im.connections.find(connection);
    if (it != im.connections.end() && !it->second.closing) {
        im.settleBatch(connection, it->second);
    }
    // In this order, rooms changed by the closures are part of the same announcement.
    im.closePending();
    im.announceRooms();
}

void RoomHost::setOnClosed(std::function<void(int)> onClosed) {
    impl_->onClosed = std::move(onClosed);
}

void RoomHost::tick() {
    impl_->tick();
}

// A snapshot in creation order. The player count leaves the keeper out, and maxPlayers is what the
// creator asked for, so 0 there means the host's own limit.
std::vector<RoomHost::RoomInfo> RoomHost::rooms() const {
    std::vector<RoomInfo> out;
    for (const auto& r : impl_->rooms) {
        out.push_back({r->name, r->playerCount(), r->maxPlayers, r->isOpen, r->isVisible, r->master,
                       static_cast<int>(r->objects.size()), r->keeper,
                       static_cast<int>(r->waiting.size()), r->region, r->gameVersion});
    }
    return out;
}

// A copy of the counters, summed over all rooms since the start or the last resetTraffic.
RoomHost::Traffic RoomHost::traffic() const {
    return impl_->traffic;
}

void RoomHost::resetTraffic() {
    impl_->traffic = {};
}

// Includes connections that are in no room, and those marked as closing until closePending has
// run.
int RoomHost::connectionCount() const {
    return static_cast<int>(impl_->connections.size());
}

int RoomHost::pingMs() const {
    return impl_->def.pingMs;
}

} // namespace net
