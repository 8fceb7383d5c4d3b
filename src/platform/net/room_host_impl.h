// Internal to the room host: its connections and rooms, and the work it does on them, one
// concern per file:
//   room_host.cpp     connections and dispatch: what comes in, what goes out, time-driven work
//   room_joins.cpp    rooms and joins: the hello and every request outside a room, keepers,
//                     members leaving
//   room_referee.cpp  the rules referee: every request inside a room is judged there against
//                     RoomRules and the host's own records, and rule breaking is answered and
//                     counted there (a new rule of control goes there)
//   room_claims.cpp   the claims of the match a client makes: kills and scores, judged by
//                     what the host itself relayed (who was where, who lived how long)
//   room_hero_start.cpp  a hero's start: its design judged, its spawn grace counted
//   room_motion.cpp   motion: judging heroes' transforms, relaying accepted ones at each
//                     view's pace and within the room's budget, far heroes at a lower rate
// One host is used from one thread at a time; nothing here is for anything but the host.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/math.h"
#include "platform/net/hosted_room.h"
#include "platform/net/net_messages.h"
#include "platform/net/room_host.h"

namespace net {

namespace hosting {

// Seconds as a log line gives them: "2.5 s".
std::string secondsText(double seconds);

// The latest transform of a far hero held back for one recipient, and when that recipient
// last got one of it.
struct FarView {
    double lastSent = -1e9;
    bool held = false;
    int senderActor = 0;
    wire::ViewTransform transform;
};

// A destruction of a hero that may earn its destroyer's client one reward call: the batch it
// was made in, and the victim as the host last had it.
struct KillCredit {
    std::int64_t batch = 0;
    int victim = 0; // its view
    engine::Vec3 at;
    double lived = 0; // seconds from its creation to its destruction
};

struct Connection {
    RoomHost::Sink sink;
    bool greeted = false;
    bool keeper = false;
    bool closing = false; // disconnected by the host: the rest of its batch is dropped
    std::string lobby;
    std::string region;
    std::string gameVersion;
    Room* room = nullptr;
    int actor = 0;
    Room* waitingFor = nullptr; // the room whose keeper it waits for
    std::string nickname;       // kept while it waits
    wire::Properties properties;
    // Rule breaking: the pile of strikes, as of `strikesAt`.
    float strikes = 0;
    double strikesAt = 0;
    Bucket creations;
    // When its last hero was destroyed (its next one comes at a respawn's pace).
    double heroGoneAt = -1e9;
    // Reward calls: each unspent destruction of a hero, the calls of this batch that found
    // none yet, and the batch being handled.
    std::vector<KillCredit> credits;
    std::vector<wire::Rpc> pendingRewards;
    std::int64_t batch = 0;
    // Far heroes, by view id.
    std::unordered_map<int, FarView> far;
    bool holdsFar = false;
};

} // namespace hosting

struct RoomHost::Impl {
    using Connection = hosting::Connection;
    using Room = hosting::Room;
    using Object = hosting::Object;
    using KillCredit = hosting::KillCredit;

    RoomHostDef def;
    std::map<int, Connection> connections;
    int nextConnection = 1;
    std::vector<std::unique_ptr<Room>> rooms;
    int nextRoomSerial = 1;
    Traffic traffic;
    std::function<void(int)> onClosed;
    std::vector<int> toClose; // connections the host closes once the current request is done
    bool roomsDirty = false;  // roomsChanged is due once the current call is done

    // --- connections and dispatch (room_host.cpp) --------------------------------------------

    void announceRooms();
    double now() const;
    void deliver(Connection& c, const std::vector<std::uint8_t>& bytes);
    void send(int connection, const wire::Message& m);
    void toRoom(Room& room, const wire::Message& m, int exceptActor = 0);
    void closeByHost(int id, Connection& conn);
    void closePending();
    // One request: a message, or each message of a batch in order.
    void handleBytes(int id, const std::uint8_t* bytes, std::size_t size, bool inBatch);
    // Who may send the kind, and from where (before hello, outside a room), decides whether
    // its handler runs.
    template <class M> void dispatch(int id, Connection& conn, const M& m);
    void tick();

    // --- rooms and joins (room_joins.cpp) ----------------------------------------------------

    Room* findRoom(const std::string& name);
    Room* openRoom(const std::string& lobby);
    void setMaster(Room& room, int actor);
    void join(Room& room, int connection, Connection& conn, std::string nickname,
              wire::Properties properties);
    void admit(Room& room, int id, Connection& conn, std::string nickname, wire::Properties props);
    void releaseWaiting(Room& room);
    // Asks again for the keepers of rooms that have none on its way, and refuses the players
    // of rooms whose keeper has not come in time.
    void expireKeeperWaits();
    void refuseWaiting(Room& room, const std::string& cause);
    void askForKeeper(Room& room);
    void removeMember(Connection& conn);
    void sendKeeperAway(Room& room);
    int connectionIdOf(const Connection& conn) const;
    void detach(int connection);
    void closeRoom(Room* room);
    void sendDestroyed(Room& room, const std::vector<int>& ids, int exceptActor);
    // A join from a client that is in a room, or waits for one, already: refused.
    bool busy(int id, Connection& conn, int request);

    void handle(int id, Connection& conn, const wire::Hello& m);
    void handle(int id, Connection& conn, const wire::JoinRandom& m);
    void handle(int id, Connection& conn, const wire::JoinRoom& m);
    void handle(int id, Connection& conn, const wire::CreateRoom& m);
    void handle(int id, Connection& conn, const wire::ClaimSeat& m);
    void handle(int id, Connection& conn, const wire::RedirectFailed& m);
    void handle(int id, Connection& conn, const wire::LeaveRoom& m);

    // --- the rules referee (room_referee.cpp) ------------------------------------------------

    // A refusal that costs the sender nothing: logged only.
    void refuse(const std::string& why);
    // A refusal the sender is told of (Refused), which costs it nothing either: what it asked
    // may be what an honest client saw, by its own copies.
    void tell(int id, int request, const std::string& why);
    // A request that an honest client never sends: refused, the sender told, and counted
    // against it; past the limit the host closes its connection.
    void strike(int id, Connection& conn, int request, const std::string& why, bool logged = false);
    template <class M> void strike(int id, Connection& conn, const M&, const std::string& why) {
        strike(id, conn, static_cast<int>(M::kKind), why);
    }
    // Whether a refused request about `o` may be one the sender made before control moved
    // away from it (the master changed a moment ago, and it was the master).
    bool handedOver(const Room& room, const Connection& conn, const Object& o) const;
    bool takeCreationToken(Connection& conn);
    // Why a hero may not be created now (its pace, where it stands); empty when it may.
    std::string heroCreationFault(Room& room, const Connection& conn, const wire::Create& m);
    // At the end of a batch: the reward calls that waited for their destruction take one
    // each, or are refused; destructions of the batch before this one are no longer credit.
    void settleBatch(int id, Connection& conn);

    void handle(int id, Connection& conn, const wire::MasterChange& m);
    void handle(int id, Connection& conn, const wire::CloseConnection& m);
    void handle(int id, Connection& conn, const wire::PlayerProperty& m);
    void handle(int id, Connection& conn, const wire::PlayerNickname& m);
    void handle(int id, Connection& conn, const wire::Create& m);
    void handle(int id, Connection& conn, const wire::Destroy& m);
    void handle(int id, Connection& conn, const wire::DestroyAll& m);
    void handle(int id, Connection& conn, const wire::Rpc& m);
    void handle(int id, Connection& conn, const wire::LoadScene& m);
    void handle(int id, Connection& conn, const wire::Transforms& m);

    // --- claims of the match (room_claims.cpp) -----------------------------------------------

    // The destroyer's reward call `r` on its killer's hero takes the first of its client's
    // credits whose victim was in play within the killer's reach, and goes to the room; with
    // none, the oldest credit is spent, and the call is refused, told and counted.
    void creditKill(int id, Connection& conn, const wire::Rpc& r);
    std::string killFault(const Object& killer, const KillCredit& credit) const;
    // The most a score may be after `seconds` in the match with `kills` credited.
    std::int64_t scoreCeiling(double seconds, int kills) const;
    // Whether a score claim is one the match can give; refused, told and counted when not.
    bool judgeScore(int id, Connection& conn, int request, const std::string& whose, int value,
                    double since, int kills);
    // A join's score of an earlier match, dropped when no start of one gives it.
    void judgeJoiningScore(wire::Properties& properties);
    // The name a player joins or renames itself with, replaced when outside the rule.
    std::string judgeName(std::string name, int actor);

    // --- a hero's start: its design and its spawn grace (room_hero_start.cpp) ---------------

    // A new hero: a player's hero starts its spawn grace; its design is judged, taken (its
    // parts recorded) or refused (told, counted, and removed from the creation the others get).
    void startHero(int id, Connection& conn, Object& hero);
    // A part that claims an entry of its hero's design: false when it is refused (told, and
    // counted unless the design itself was refused); else `entry` is the entry it takes (0: it
    // claims none), recorded by takeDesignEntry once the part is taken.
    bool judgeDesignPart(int id, Connection& conn, const Object& hero, const wire::Create& m,
                         int& entry);
    static void takeDesignEntry(Object& hero, int entry);
    // The hero, or the hero of the part, is in its spawn grace.
    bool inSpawnGrace(Room& room, const Object& o) const;
    // A call its controller made on the view, relayed: the grace's end call ends it.
    void heardControllerCall(Object& o, const std::string& method);
    // A late joiner that has just been sent the hero: when the hero's grace is over, it is
    // told so as its controller told the others, so that its copy does not count one afresh.
    void tellGraceOver(int connection, const Room& room, const Object& o);

    // --- motion (room_motion.cpp) ------------------------------------------------------------

    // Where a member's own hero is, when it has one.
    std::optional<engine::Vec3> heroPosition(Room& room, int actor);
    // How fast a hero can drive (units a second) and turn (degrees a second), its parts'
    // bonuses and the tolerance included.
    float topSpeed(const Object& hero) const;
    float topTurn(const Object& hero) const;
    // Judges a hero's transform `t` against what it could have done since its last: clamped
    // to that (counted) when it went too far or turned too fast; false (counted) when it
    // jumped farther than any motion goes.
    bool judgeMotion(Object& hero, wire::ViewTransform& t);
    // The accepted transforms of one sender, each view once: those whose view is due and that
    // the room's budget allows go on now; the others wait, the latest of each view kept.
    void relayPaced(Room& room, wire::Transforms out);
    // Passes accepted transforms on to the other members; a far hero's reach a member at
    // most RoomRules::farRate times a second (the latest held until it is due).
    void relayTransforms(Room& room, const wire::Transforms& out);
    // Sends each recipient the held transforms of far heroes that are due.
    void flushFar();
    // Sends the transforms that waited for their view's turn or the room's budget, when due.
    void flushWaiting();
};

} // namespace net
