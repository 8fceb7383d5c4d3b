// The directory of one server's rooms: which room a random join goes to, and on which worker
// rooms are made while players keep arriving.
#include <gtest/gtest.h>

#include "server/rooms/memory_room_directory.h"

using server::DirectoryRoom;
using server::MemoryRoomDirectory;

TEST(RoomDirectory, ARandomJoinGoesToTheFullestOpenRoomOfItsLobbyWithSpace) {
    MemoryRoomDirectory d;
    d.publish(0, {{"a", "eu/1", 0, 3, 10, true, true},
                  {"full", "eu/1", 0, 10, 10, true, true},
                  {"closed", "eu/1", 0, 9, 10, false, true},
                  {"hidden", "eu/1", 0, 9, 10, true, false}});
    d.publish(1, {{"b", "eu/1", 1, 7, 10, true, true}, {"us", "us/1", 1, 8, 10, true, true}});
    const auto pick = d.pickForRandomJoin("eu/1");
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->name, "b");
    EXPECT_EQ(pick->worker, 1);
    EXPECT_FALSE(d.pickForRandomJoin("asia/1"));

    // A worker's publication replaces what it had.
    d.publish(1, {});
    EXPECT_EQ(d.pickForRandomJoin("eu/1")->name, "a");
    EXPECT_EQ(d.roomCount(), 4);
}

TEST(RoomDirectory, CreationsStayOnOneWorkerForAWindowThenSpreadUnderASteadyStream) {
    MemoryRoomDirectory d;
    const auto t0 = MemoryRoomDirectory::Clock::now();
    const auto ms = [t0](int n) { return t0 + std::chrono::milliseconds(n); };
    const auto fits = [](int) { return true; };
    EXPECT_EQ(d.creationWorker("eu/1", 2, fits, ms(0)), 2);
    // Those arriving together meet where the first was made, whoever is least busy now.
    EXPECT_EQ(d.creationWorker("eu/1", 5, fits, ms(400)), 2);
    EXPECT_EQ(d.creationWorker("eu/1", 5, fits, ms(990)), 2);
    // A creation every few milliseconds does not hold the point: past the window it moves.
    EXPECT_EQ(d.creationWorker("eu/1", 5, fits, ms(1000)), 5);
    EXPECT_EQ(d.creationWorker("eu/1", 7, fits, ms(1500)), 5);
    EXPECT_EQ(d.creationWorker("eu/1", 7, fits, ms(2000)), 7);
    // Each lobby has its own point.
    EXPECT_EQ(d.creationWorker("us/1", 3, fits, ms(2100)), 3);
    EXPECT_EQ(d.creationWorker("eu/1", 1, fits, ms(2100)), 7);
    // A crowd within the window: the point moves as soon as its worker holds too much.
    EXPECT_EQ(d.creationWorker(
                  "eu/1", 4, [](int w) { return w != 7; }, ms(2200)),
              4);
    EXPECT_EQ(d.creationWorker("eu/1", 6, fits, ms(2300)), 4);
}

TEST(RoomDirectory, ANameIsReservedOnceUntilItsRoomIsPublishedOrReleased) {
    MemoryRoomDirectory d;
    EXPECT_TRUE(d.reserve("mine"));
    EXPECT_FALSE(d.reserve("mine"));
    d.release("mine");
    EXPECT_TRUE(d.reserve("mine"));
    d.publish(0, {{"mine", "eu/1", 0, 1, 10, true, true}});
    EXPECT_FALSE(d.reserve("mine"));
    EXPECT_EQ(d.find("mine")->worker, 0);
}
