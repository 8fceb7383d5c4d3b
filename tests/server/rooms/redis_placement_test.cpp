// The placement script on a Redis of the test's own, with a directory written by hand: which
// room a join gets a seat in, where a creation plans a new room, and that seats, plans and
// registrations count each player once, so that a crowd fills rooms in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "redis_session.h"
#include "server/rooms/redis_keys.h"
#include "server/rooms/redis_placement.h"
#include "throwaway_redis.h"

namespace keys = server::redis_keys;
namespace placement = server::redis_placement;
using Kind = placement::Answer::Kind;
using roomtest::RedisSession;
using roomtest::ThrowawayRedis;

namespace {

// Sent with each request as the time its seat is held, in milliseconds. At 20 seconds, the seats
// taken early in a test still count in its later steps.
constexpr int kSeatMs = 20000;

// Each Directory runs a Redis of its own, so two in one test share nothing. start() must succeed
// before any other method is used, because the session is null until then.
struct Directory {
    ThrowawayRedis redis;
    std::unique_ptr<RedisSession> session;
    int tickets = 0;

    bool start() {
        if (!redis.start()) {
            return false;
        }
        session = std::make_unique<RedisSession>(redis.socketPath());
        return session->connected();
    }

    // A server whose entries last `liveMs` more (negative: lapsed already).
    void server(const std::string& id, const std::string& region, int load, int liveMs = 60000) {
        // A server is two entries: its id in a sorted set, scored with the time it lapses by
        // Redis's own clock, and a hash with its details. With liveMs at -1 the score is already
        // past while the hash is still there, so a lapsed server is told by its score alone.
        session->run({"ZADD", keys::kServers, std::to_string(session->nowMs() + liveMs), id});
        session->run({"HSET", keys::server(id), "address", "ws://" + id + ":1/rooms", "region",
                      region, "load", std::to_string(load)});
    }
    // Writing a name that is there already replaces its record, which is how a test fills a room
    // up later on.
    void room(const std::string& server, const std::string& name, const keys::RoomRecord& r) {
        session->run({"HSET", keys::rooms(server), name, keys::encodeRoom(r)});
    }

    // Runs the placement script once, as one player's request. Without `make` it is a random join,
    // which may find no room; with it, a creation that may plan that room. `avoid` is a server's
    // address, not its id.
    placement::Answer ask(const std::string& lobby, const std::string& region,
                          std::optional<keys::RoomRecord> make = std::nullopt,
                          const std::string& avoid = "") {
        // A fresh ticket for each request makes each one a separate player, whose seat is counted
        // on its own.
        const std::string ticket = keys::randomHex(32);
        ++tickets;
        const RedisSession::Reply r =
            session->run(placement::command({lobby, region, ticket, kSeatMs, make, avoid}));
        // This has to be EXPECT: the ASSERT macros return without a value, which a function
        // returning an Answer cannot do.
        EXPECT_FALSE(r.error) << r.text();
        placement::Answer a = placement::read(r.texts);
        if (a.kind == Kind::Seat) {
            EXPECT_EQ(session->run({"GET", keys::ticket(ticket)}).text(),
                      keys::encodeSeat({a.serverId, a.room}))
                << "the ticket holds the seat";
        }
        return a;
    }
    // A join's room, or "none" / "no server".
    std::string place(const std::string& lobby, const std::string& region = "eu") {
        // Turns the answer into one text, so that a whole run of joins can be compared as a list.
        // An unreadable answer becomes "garbled", which matches no expected value.
        const placement::Answer a = ask(lobby, region);
        return a.kind == Kind::Seat       ? a.room
               : a.kind == Kind::NoRoom   ? "none"
               : a.kind == Kind::NoServer ? "no server"
                                          : "garbled";
    }
};

// A macro and not a function, because GTEST_SKIP and ASSERT_TRUE return only from the function
// they stand in, and here that must be the test itself. It is not wrapped in a block, so that `d`
// stays in scope for the rest of the test.
#define START_DIRECTORY(d)                                                                         \
    if (!ThrowawayRedis::installed()) {                                                            \
        GTEST_SKIP() << "redis-server is not installed (" << ThrowawayRedis::kProgram << ")";      \
    }                                                                                              \
    Directory d;                                                                                   \
    ASSERT_TRUE(d.start()) << d.redis.output();

// No players yet, space for ten, open, visible, in lobby eu/1.
const keys::RoomRecord kNewRoom{0, 10, true, true, "eu/1"};

} // namespace

TEST(RedisPlacement, RandomJoinsTakeSeatsInTheFullestRoomsWithSpaceOnLiveServers) {
    START_DIRECTORY(d);
    d.server("a", "", 5);
    d.server("b", "eu", 2);
    d.server("c", "", 0, -1); // lapsed
    d.room("a", "r1", {3, 10, true, true, "eu/1"});
    // This room and the others that must not be picked are all fuller than r2 with its 7, and each
    // has one thing against it: no space, hidden, another lobby, closed, or on a lapsed server.
    // Ignoring any of these rules would change the order below.
    d.room("a", "full", {10, 10, true, true, "eu/1"});
    d.room("a", "hid", {9, 10, true, false, "eu/1"});
    d.room("a", "us", {8, 10, true, true, "us/1"});
    d.room("b", "r2", {7, 10, true, true, "eu/1"});
    d.room("b", "shut", {9, 10, false, true, "eu/1"});
    d.room("b", "r0", {3, 10, true, true, "eu/1"});
    d.room("c", "dead", {9, 10, true, true, "eu/1"});
    // A seat that lapsed holds nothing.
    d.session->run({"ZADD", keys::seats("r1"), std::to_string(d.session->nowMs() - 1), "old"});
    // The held seats count: r2 fills first, then r0 and r1 (as full, the smaller name first).
    std::vector<std::string> expected(3, "r2");
    // r2 has 7 of 10 and takes 3. r0 and r1 both start at 3; the first seat puts r0 at 4, so it
    // stays ahead and takes all its 7 before r1 gets any. The 18th join finds nothing.
    expected.insert(expected.end(), 7, "r0");
    expected.insert(expected.end(), 7, "r1");
    expected.push_back("none");
    std::vector<std::string> got;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        got.push_back(d.place("eu/1"));
    }
    EXPECT_EQ(got, expected);
    // Server a was registered with an empty region, which takes any region, so the answer is
    // "none" and not "no server".
    EXPECT_EQ(d.place("asia/1", "asia"), "none") << "a server takes the region, no room has space";

    const placement::Answer us = d.ask("us/1", "us");
    ASSERT_EQ(us.kind, Kind::Seat);
    EXPECT_EQ(us.serverId, "a");
    EXPECT_EQ(us.address, "ws://a:1/rooms");
    EXPECT_FALSE(us.plan) << "a room that is there";
}

TEST(RedisPlacement, AJoinThatCouldNotReachAServerIsPlacedAsIfItWereNotThere) {
    START_DIRECTORY(d);
    d.server("a", "", 0);
    d.server("b", "", 5);
    d.room("a", "fullest", {8, 10, true, true, "eu/1"});
    d.room("b", "other", {2, 10, true, true, "eu/1"});
    const placement::Answer random = d.ask("eu/1", "eu", std::nullopt, "ws://a:1/rooms");
    ASSERT_EQ(random.kind, Kind::Seat);
    EXPECT_EQ(random.room, "other") << "not the fullest room: it is on that server";
    // Now b has no space left, so the next creation has to plan a room. Were a not avoided, its
    // room with 8 of 10 would take the player instead.
    d.room("b", "other", {10, 10, true, true, "eu/1"});
    const placement::Answer made = d.ask("eu/1", "eu", kNewRoom, "ws://a:1/rooms");
    ASSERT_EQ(made.kind, Kind::Seat);
    EXPECT_EQ(made.serverId, "b") << "planned on b, though a is the less loaded";
    // Avoiding a server holds for the one request that asks for it and leaves no mark in the
    // directory.
    EXPECT_EQ(d.place("eu/1"), "fullest") << "another join goes there as before";
}

TEST(RedisPlacement, ACreationPlansItsRoomOnTheLeastLoadedServerThatTakesTheRegion) {
    START_DIRECTORY(d);
    d.server("a", "", 5);
    d.server("b", "eu", 2);
    d.server("c", "us", 0);
    d.server("d", "", 2);
    d.server("e", "", 0, -1); // lapsed
    struct Case {
        const char* region;
        const char* server;
    } cases[] = {{"eu", "b"}, {"us", "c"}, {"asia", "d"}};
    // For eu, b and d both have load 2 and b is expected. For us, c is idle. For asia only a and d
    // take the region, and d has 2 against 5. The idle e would win wherever its lapse was
    // overlooked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        const std::string lobby = std::string(c.region) + "/1";
        EXPECT_EQ(d.place(lobby, c.region), "none") << "a random join plans nothing";
        keys::RoomRecord make = kNewRoom;
        make.lobby = lobby;
        const placement::Answer a = d.ask(lobby, c.region, make);
        ASSERT_EQ(a.kind, Kind::Seat);
        EXPECT_EQ(a.serverId, c.server);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // name begins with its server's id.
        EXPECT_EQ(a.room.rfind(std::string("room-") + c.server + "-", 0), 0u) << a.room;
        ASSERT_TRUE(a.plan);
        EXPECT_EQ(*a.plan, make);
        EXPECT_EQ(d.session->run({"GET", keys::plan(a.room)}).text(), keys::encodeRoom(make));
        EXPECT_EQ(d.session->run({"GET", keys::name(a.room)}).text(), c.server)
            << "its name is taken in the cluster";
    }

    // With a single eu server, us is taken by nobody, and both a random join and a creation are
    // told so rather than given "none".
    Directory alone;
    ASSERT_TRUE(alone.start());
    alone.server("b", "eu", 0);
    EXPECT_EQ(alone.place("us/1", "us"), "no server");
    EXPECT_EQ(alone.ask("us/1", "us", keys::RoomRecord{0, 10, true, true, "us/1"}).kind,
              Kind::NoServer);
}

TEST(RedisPlacement, APlannedRoomTakesJoinsUntilItsSeatsAndPlayersFillIt) {
    START_DIRECTORY(d);
    d.server("a", "", 0);
    d.server("b", "", 4);
    const placement::Answer first = d.ask("eu/1", "eu", kNewRoom);
    ASSERT_EQ(first.kind, Kind::Seat);
    EXPECT_EQ(first.serverId, "a");
    // With the first creation, this makes three seats held in a room that is planned but not
    // registered.
    for (int i = 0; i < 2; ++i) {
        const placement::Answer a = d.ask("eu/1", "eu");
        ASSERT_EQ(a.kind, Kind::Seat) << "a random join finds the room still to be made";
        EXPECT_EQ(a.room, first.room);
        EXPECT_TRUE(a.plan) << "and makes it when it comes first";
    }
    // Its server registers it with the three in it, letting their seats go at once.
    d.session->run({"MULTI"});
    d.room("a", first.room, {3, 10, true, true, "eu/1"});
    d.session->run({"HSET", keys::server("a"), "load", "3"});
    // The seats must go in the same transaction that records the players. Were they left, 3
    // players and 3 seats would count as 6, and only 4 of the 7 requests below would fit.
    d.session->run({"DEL", keys::seats(first.room)});
    d.session->run({"EXEC"});
    std::map<std::string, int> seats;
    for (int i = 0; i < 7; ++i) {
        // A creation also takes a seat in a room with space before it plans a new one, so all
        // seven land in the same room.
        const placement::Answer a = d.ask("eu/1", "eu", kNewRoom);
        ASSERT_EQ(a.kind, Kind::Seat);
        ++seats[a.room];
        EXPECT_FALSE(a.plan) << "registered now";
    }
    EXPECT_EQ(seats, (std::map<std::string, int>{{first.room, 7}})) << "the three counted once";
    // The registration by hand did not touch the set of planned rooms, so the requests since then
    // have cleared it.
    EXPECT_EQ(d.session->run({"ZCARD", keys::planned("a")}).integer, 0);
    EXPECT_EQ(d.place("eu/1"), "none") << "ten in it";
    const placement::Answer next = d.ask("eu/1", "eu", kNewRoom);
    ASSERT_EQ(next.kind, Kind::Seat);
    EXPECT_NE(next.room, first.room);
    // Held seats weigh on a server like players do: a stands at 3 + 7 = 10, although its
    // registered load is only 3.
    EXPECT_EQ(next.serverId, "b") << "a: 3 players and 7 seats, b: 4 players";
}

TEST(RedisPlacement, ACrowdOfCreationsFillsRoomsInTurnOverTheServers) {
    START_DIRECTORY(d);
    for (const char* id : {"s1", "s2", "s3"}) {
        d.server(id, "eu", 0);
    }
    std::map<std::string, int> rooms;
    std::map<std::string, std::string> servers;
    // The first creation plans a room and the next nine fill it. The 11th finds no space and plans
    // another on a server still at 0, and the 21st does the same, leaving 5 in the last room.
    for (int i = 0; i < 25; ++i) {
        const placement::Answer a = d.ask("eu/1", "eu", kNewRoom);
        ASSERT_EQ(a.kind, Kind::Seat);
        ++rooms[a.room];
        servers[a.room] = a.serverId;
    }
    std::vector<int> sizes;
    std::set<std::string> on;
    for (const auto& [room, n] : rooms) {
        sizes.push_back(n);
        on.insert(servers[room]);
    }
    // The map is ordered by room name, not by when a room was made, so the sizes are sorted before
    // they are compared.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int>{5, 10, 10}));
    EXPECT_EQ(on.size(), 3u) << "each new room on the least-loaded server";
}
