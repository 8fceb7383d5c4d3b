// The records the servers of a cluster share in Redis (the choices a join makes among them
// are redis_placement_test's).
#include <gtest/gtest.h>

#include "server/rooms/redis_keys.h"

namespace keys = server::redis_keys;

// The lobby comes last in a room record, after four numbers, so it can hold spaces, bars and even
// a newline: the decoder has to take all the rest as one text.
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
    // A seat is the server's id, a space and the room. The room may be empty or hold spaces
    // itself, so only the first space separates.
    const keys::SeatRecord seats[] = {{"a1b2", "room-a1b2-1-3"}, {"ff", ""}, {"0", "a room name"}};
    for (const auto& s : seats) {
        EXPECT_EQ(keys::decodeSeat(keys::encodeSeat(s)), s);
    }
}

TEST(RedisKeys, MalformedRecordsAreNotTaken) {
    // In turn: nothing at all, no lobby, a count that is no number, a flag other than 0 or 1, a
    // negative count, a flag too few, a doubled space, and a letter stuck to a flag.
    for (const char* bad : {"", "1 10 1 1", "x 10 1 1 eu/1", "1 10 2 1 eu/1", "-1 10 1 1 eu/1",
                            "1 10 1 eu/1", "1  10 1 1 eu/1", "1 10 1 1x eu/1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(keys::decodeRoom(bad));
    }
    EXPECT_FALSE(keys::decodeSeat("no-space"));
    // An empty room is allowed, an empty server id is not.
    EXPECT_FALSE(keys::decodeSeat(" room"));
}

TEST(RedisKeys, KeysKeepEachKindApartAndTicketsAreHex) {
    EXPECT_EQ(keys::server("ab"), "arena:server:ab");
    EXPECT_EQ(keys::rooms("ab"), "arena:rooms:ab");
    EXPECT_EQ(keys::name("r"), "arena:name:r");
    EXPECT_EQ(keys::seats("r"), "arena:seats:r");
    EXPECT_EQ(keys::ticket("t"), "arena:ticket:t");
    EXPECT_EQ(keys::planned("ab"), "arena:planned:ab");
    EXPECT_EQ(keys::plan("r"), "arena:plan:r");
    const std::string t = keys::randomHex(32);
    EXPECT_TRUE(keys::isHex(t, 32));
    EXPECT_NE(t, keys::randomHex(32));
    EXPECT_FALSE(keys::isHex(t, 31));
    // 31 and 1 make the right length of 32, so only the last character can be the reason for
    // refusal.
    EXPECT_FALSE(keys::isHex(std::string(31, 'a') + "G", 32));
    EXPECT_FALSE(keys::isHex(std::string(31, 'a') + " ", 32));
}
