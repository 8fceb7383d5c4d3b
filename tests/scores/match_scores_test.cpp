// A finished offline match: its score reaches the real arena-server as a leaderboard post and
// a score post, the end panel's leaderboard shows it, and the lobby's points grow by it.
#include <cstdlib>
#include <gtest/gtest.h>

#include "core/game_config.h"
#include "core/names.h"
#include "hero/hero_controller.h"
#include "hud/match_hud.h"
#include "platform/engine/log.h"
#include "platform/ui/label.h"
#include "scores/leaderboard_client.h"
#include "scores_fixture.h"
#include "support/game_fixture.h"

namespace {

class FinishedMatch : public scorestest::ServerSuite {
protected:
    void SetUp() override {
        ServerSuite::SetUp();
        setenv("ARENA_LEADERBOARD_URL", leaderboardUrl().c_str(), 1);
        setenv("ARENA_SCORE_URL", scoreUrl().c_str(), 1);
        setenv("ARENA_LEADERBOARD_SECRET", scorestest::kSecret, 1);
        config::reload();
    }
    void TearDown() override {
        for (const char* name :
             {"ARENA_LEADERBOARD_URL", "ARENA_SCORE_URL", "ARENA_LEADERBOARD_SECRET"}) {
            unsetenv(name);
        }
        config::reload();
    }
};

TEST_F(FinishedMatch, TheScoreIsPostedShownAndAddedToThePoints) {
    auto match = gametest::offlineMatch(11, 0, 0);
    engine::Engine& e = match->e();
    trustServer(e);
    leaderboard::LeaderboardClient* client = leaderboard::LeaderboardClient::current();
    ASSERT_NE(client, nullptr);
    client->gameId = uniqueGame(); // a board of this test's own
    e.settings().setInt(names::keys::dorvscore, 7);
    const std::string name = e.settings().getString(names::keys::name);

    HeroController* hero = match->localHero();
    ASSERT_NE(hero, nullptr);
    hero->score = 40;
    match->frames(31); // the HUD shows 40
    engine::LogCapture log;
    MatchHud* hud = MatchHud::current();
    {
        engine::Engine::Scope scope(e);
        e.destroy(&hero->entity());
        hud->invoke(names::calls::getEnd, 2); // as the hero's death schedules it
    }
    const auto ownRow = [&] {
        engine::Entity* row = e.find("txt_list");
        return row ? row->getComponent<ui::Label>()->text : std::string();
    };
    ASSERT_TRUE(scorestest::stepUntil([&] { match->frame(); },
                                      [&] { return ownRow() == "you." + name + " - 40"; }))
        << "own row: " << ownRow();
    EXPECT_EQ(e.settings().getInt(names::keys::score_online), 40);
    EXPECT_EQ(e.settings().getInt(names::keys::dorvscore), 47);
    EXPECT_TRUE(log.contains("point47"));
    EXPECT_TRUE(log.contains("Call : Add"));
    EXPECT_TRUE(log.contains("ok\n")); // the score server's answer
    engine::Entity* top = e.find("txt_list(Clone)");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->getComponent<ui::Label>()->text, "#1." + name + " - 40");
}

} // namespace
