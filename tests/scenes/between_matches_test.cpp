// After a match is left, the game comes back to a new match by itself (the pause between
// matches stands where the lobby will be).
#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "scenes/connect_and_join_random.h"
#include "support/game_fixture.h"

TEST(BetweenMatches, LeavingAMatchLeadsToAFreshMatchWithANewHero) {
    engine::LogCapture quiet;
    auto c = gametest::offlineMatch(3, 0, 2);
    ASSERT_NE(c->localHero(), nullptr);
    engine::Ref<Player_Control> first = c->localHero();
    ConnectAndJoinRandom* room = c->e().published<ConnectAndJoinRandom>();
    ASSERT_NE(room, nullptr);
    {
        engine::Engine::Scope scope(c->e());
        room->Btn_Exit();
    }
    c->seconds(2.5f);
    EXPECT_EQ(c->e().sceneName(), names::scenes::room_name);
    EXPECT_FALSE(first);
    c->seconds(4);
    EXPECT_EQ(c->e().sceneName(), names::scenes::room_game);
    c->frames(3);
    ASSERT_NE(c->localHero(), nullptr) << "the new match has its own hero";
    EXPECT_TRUE(c->net().inRoom());
    EXPECT_EQ(c->e().settings().getInt(names::keys::ads), 1) << "the departure was counted once";
}
