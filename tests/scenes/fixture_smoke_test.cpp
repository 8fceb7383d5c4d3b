// The game fixtures themselves: an offline match has its hero; two clients share one room.
#include <gtest/gtest.h>

#include "support/game_fixture.h"

TEST(GameFixture, OfflineMatchHasTheLocalHeroAndTwoClientsShareARoom) {
    auto solo = gametest::offlineMatch(1, -1, 0);
    ASSERT_NE(solo->localHero(), nullptr);
    EXPECT_TRUE(solo->net().isMasterClient());

    gametest::Room room;
    gametest::Client& a = room.join(11);
    gametest::Client& b = room.join(12);
    room.frames(5);
    ASSERT_NE(a.localHero(), nullptr);
    ASSERT_NE(b.localHero(), nullptr);
    EXPECT_EQ(a.e().countWithTag(names::tags::Player), 2);
    EXPECT_EQ(b.e().countWithTag(names::tags::Player), 2);
    EXPECT_TRUE(a.net().isMasterClient());
    EXPECT_FALSE(b.net().isMasterClient());
}
