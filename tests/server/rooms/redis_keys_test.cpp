// The records the servers of a cluster share in Redis, and the choices a join makes from
// what a server last read of them.
#include <gtest/gtest.h>

#include "server/rooms/cluster_snapshot.h"
#include "server/rooms/redis_keys.h"

namespace keys = server::redis_keys;
using server::ClusterRoom;
using server::ClusterServer;
using server::ClusterSnapshot;

TEST(RedisKeys, RoomAndSeatRecordsSurviveARoundTripWhateverTheirTextsHold) {
    const keys::RoomRecord rooms[] = {
        {0, 10, true, true, "eu/1"},
        {10, 10, false, true, "us/1.2 beta"},
        {3, 255, true, false, "asia/ with spaces / and | bars\nand a line"},
        {1, 4, true, true, "/"},
    };
    for (const auto& r : rooms) {
        SCOPED_TRACE(keys::encodeRoom(r));
        EXPECT_EQ(keys::decodeRoom(keys::encodeRoom(r)), r);
    }
    const keys::SeatRecord seats[] = {{"a1b2", "room-a1b2-1-3"}, {"ff", ""}, {"0", "a room name"}};
    for (const auto& s : seats) {
        EXPECT_EQ(keys::decodeSeat(keys::encodeSeat(s)), s);
    }
}

TEST(RedisKeys, MalformedRecordsAreNotTaken) {
    for (const char* bad : {"", "1 10 1 1", "x 10 1 1 eu/1", "1 10 2 1 eu/1", "-1 10 1 1 eu/1",
                            "1 10 1 eu/1", "1  10 1 1 eu/1", "1 10 1 1x eu/1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(keys::decodeRoom(bad));
    }
    EXPECT_FALSE(keys::decodeSeat("no-space"));
    EXPECT_FALSE(keys::decodeSeat(" room"));
}

TEST(RedisKeys, KeysKeepEachKindApartAndTicketsAreHex) {
    EXPECT_EQ(keys::server("ab"), "arena:server:ab");
    EXPECT_EQ(keys::rooms("ab"), "arena:rooms:ab");
    EXPECT_EQ(keys::name("r"), "arena:name:r");
    EXPECT_EQ(keys::seats("r"), "arena:seats:r");
    EXPECT_EQ(keys::ticket("t"), "arena:ticket:t");
    EXPECT_EQ(keys::creation("eu/1"), "arena:creation:eu/1");
    const std::string t = keys::randomHex(32);
    EXPECT_TRUE(keys::isHex(t, 32));
    EXPECT_NE(t, keys::randomHex(32));
    EXPECT_FALSE(keys::isHex(t, 31));
    EXPECT_FALSE(keys::isHex(std::string(31, 'a') + "G", 32));
    EXPECT_FALSE(keys::isHex(std::string(31, 'a') + " ", 32));
}

TEST(ClusterSnapshot, ARandomJoinTriesTheFullestRoomsWithSpaceOnLiveServersFirst) {
    ClusterSnapshot s;
    s.servers = {{"a", "ws://a:1/rooms", "", 5}, {"b", "ws://b:1/rooms", "eu", 2}};
    s.rooms = {
        {"r1", "a", {3, 10, true, true, "eu/1"}},    {"r2", "b", {7, 10, true, true, "eu/1"}},
        {"full", "a", {10, 10, true, true, "eu/1"}}, {"shut", "b", {9, 10, false, true, "eu/1"}},
        {"hid", "a", {9, 10, true, false, "eu/1"}},  {"us", "a", {8, 10, true, true, "us/1"}},
        {"dead", "c", {9, 10, true, true, "eu/1"}},  {"r0", "b", {3, 10, true, true, "eu/1"}},
    };
    std::vector<std::string> order;
    for (const ClusterRoom& r : s.candidates("eu/1")) {
        order.push_back(r.name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"r2", "r0", "r1"}));
    EXPECT_TRUE(s.candidates("asia/1").empty());
}

TEST(ClusterSnapshot, ANewRoomGoesToTheLeastLoadedServerThatTakesTheRegion) {
    ClusterSnapshot s;
    s.servers = {{"a", "ws://a:1/rooms", "", 5},
                 {"b", "ws://b:1/rooms", "eu", 2},
                 {"c", "ws://c:1/rooms", "us", 0},
                 {"d", "ws://d:1/rooms", "", 2}};
    struct Case {
        const char* region;
        const char* server;
    } cases[] = {{"eu", "b"}, {"us", "c"}, {"asia", "d"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        const ClusterServer* least = s.leastLoaded(c.region);
        ASSERT_NE(least, nullptr);
        EXPECT_EQ(least->id, c.server);
    }
    s.servers = {{"b", "ws://b:1/rooms", "eu", 2}};
    EXPECT_EQ(s.leastLoaded("us"), nullptr) << "no server takes it";
}
