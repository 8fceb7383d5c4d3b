// A finished offline match: its score reaches the real arena-server as a leaderboard post and
// a score post, the end panel's leaderboard shows it, and the lobby's points grow by it.
#include <cstdlib>
#include <gtest/gtest.h>

#include "core/game_config.h"
#include "core/names.h"
#include "hero/hero_controller.h"
#include "hud/end_summary.h"
#include "hud/match_hud.h"
#include "platform/engine/log.h"
#include "platform/ui/label.h"
#include "scores/leaderboard_client.h"
#include "scores_fixture.h"
#include "support/combat_fixture.h"
#include "support/game_fixture.h"

namespace {

// The end panel's own row of the leaderboard ("you." ...), or nothing.
std::string ownRow(engine::Engine& e) {
    engine::Entity* row = e.find("txt_list");
    return row ? row->getComponent<ui::Label>()->text : std::string();
}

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
    // The leaderboard client of a match on engine `e`, on a board of this test's own, through
    // an HTTP client that trusts the test server.
    static leaderboard::LeaderboardClient* boardOfItsOwn(engine::Engine& e) {
        trustServer(e);
        leaderboard::LeaderboardClient* client = leaderboard::LeaderboardClient::current();
        if (client) {
            client->gameId = uniqueGame();
        }
        return client;
    }
};

TEST_F(FinishedMatch, TheScoreIsPostedShownAndAddedToThePoints) {
    auto match = gametest::offlineMatch(11, 0, 0);
    engine::Engine& e = match->e();
    ASSERT_NE(boardOfItsOwn(e), nullptr);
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
    ASSERT_TRUE(scorestest::stepUntil([&] { match->frame(); },
                                      [&] { return ownRow(e) == "you." + name + " - 40"; }))
        << "own row: " << ownRow(e);
    EXPECT_EQ(e.settings().getInt(names::keys::score_online), 40);
    EXPECT_EQ(e.settings().getInt(names::keys::dorvscore), 47);
    EXPECT_TRUE(log.contains("point47"));
    EXPECT_TRUE(log.contains("Call : Add"));
    EXPECT_TRUE(log.contains("ok\n")); // the score server's answer
    engine::Entity* top = e.find("txt_list(Clone)");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->getComponent<ui::Label>()->text, "#1." + name + " - 40");
}

// The seed 2 of the headless tool, by hand: the score is spent after the HUD's last
// refresh and the vehicle dies before the next one. The end panel, the score server, the
// gathered points and the leaderboard all take the score at death, not the refresh's.
TEST_F(FinishedMatch, AScoreSpentJustBeforeDeathIsTheFinalScoreEverywhere) {
    auto match = gametest::offlineMatch(12, 0, 1);
    engine::Engine& e = match->e();
    ASSERT_NE(boardOfItsOwn(e), nullptr);
    e.settings().setInt(names::keys::dorvscore, 100);
    const std::string name = e.settings().getString(names::keys::name);
    engine::LogCapture log;
    const matchtest::PinnedDuel duel = matchtest::pinnedDuel(*match, "gust12");
    HeroController* me = duel.me;
    ASSERT_NE(me, nullptr);
    ASSERT_NE(duel.bot, nullptr);
    matchtest::endSpawnGrace(*me); // as its first shot would: the bot's shot may hurt it

    MatchHud* hud = MatchHud::current();
    me->score = 30;
    ASSERT_TRUE(scorestest::stepUntil([&] { match->frame(); },
                                      [&] { return hud->endScoreLabel->text == "30"; }));
    // Right after that refresh: a jet for 10 (key 1), then the vehicle is destroyed.
    match->frame([](engine::Input& in) { in.pressKey(engine::Key::Digit1); });
    ASSERT_EQ(me->score, 20);
    matchtest::dropShot(*match, &duel.bot->entity(), me->entity().position(),
                        matchtest::hpOf(me->entity()));
    matchtest::settle(*match);
    ASSERT_NE(hud->death(), nullptr);
    EXPECT_EQ(hud->endScoreLabel->text, "30") << "no refresh came between the two";

    match->seconds(2.1f);
    ASSERT_TRUE(hud->endPanel->activeSelf());
    EXPECT_EQ(hud->endScoreLabel->text, "20");
    EXPECT_EQ(e.settings().getInt(names::keys::score_online), 20);
    ASSERT_TRUE(scorestest::stepUntil([&] { match->frame(); },
                                      [&] { return ownRow(e) == "you." + name + " - 20"; }))
        << "own row: " << ownRow(e);
    EXPECT_EQ(e.settings().getInt(names::keys::dorvscore), 120);
    EXPECT_TRUE(log.contains("point120"));
    EXPECT_TRUE(log.contains("addScore20"));
}

// Online, the end panel opens with everything it shows: who destroyed the vehicle, how long it
// lived, the final score, and the leaderboard's rows, asked for at the death.
TEST_F(FinishedMatch, OnlineTheEndPanelOpensWithTheKillerTheTimeTheScoreAndTheBoard) {
    gametest::Room room;
    gametest::Client& a = room.join(83, 0);
    gametest::Client& b = room.join(84, 0);
    leaderboard::LeaderboardClient* client = boardOfItsOwn(a.e());
    ASSERT_NE(client, nullptr);
    engine::LogCapture quiet;
    // A row on the board already, from an earlier match.
    bool posted = false;
    {
        engine::Engine::Scope scope(a.e());
        ASSERT_TRUE(client->postScore("Ada", 55, "", [&](bool ok) { posted = ok; }));
    }
    ASSERT_TRUE(scorestest::stepUntil([&] { room.frames(1); }, [&] { return posted; }));
    const matchtest::PinnedPlayers players = matchtest::pinPlayers(a, b);
    HeroController* heroA = players.a;
    HeroController* heroB = players.b;
    ASSERT_NE(heroA, nullptr);
    ASSERT_NE(heroB, nullptr);
    heroA->score = 35;
    room.frames(static_cast<int>(3.5f / gametest::kFrame));
    HeroController* heroBonA = matchtest::copyOn(a, *heroB);
    ASSERT_NE(heroBonA, nullptr);

    matchtest::dropShot(a, &heroBonA->entity(), heroA->entity().position(),
                        matchtest::hpOf(heroA->entity()));
    MatchHud* hud = a.e().published<MatchHud>();
    const auto label = [&](std::string_view name) {
        return hud->endPanel->findChild(name)->getComponent<ui::Label>()->text;
    };
    // Frame by frame, until the frame that first shows the panel: what it shows then.
    ASSERT_TRUE(scorestest::stepUntil([&] { room.frames(1); },
                                      [&] { return hud->endPanel->activeSelf(); }));
    EXPECT_EQ(label("title"), "DESTROYED");
    EXPECT_EQ(label("txt_killer"), "p2");
    ASSERT_NE(hud->death(), nullptr);
    EXPECT_GE(hud->death()->livedSeconds, 3.5f);
    EXPECT_EQ(label("txt_lived"), EndSummary::livedText(hud->death()->livedSeconds));
    EXPECT_EQ(label("txt_scoreE"), "35");
    engine::Entity* top = a.e().find("txt_list(Clone)");
    ASSERT_NE(top, nullptr) << "the board's rows are there as the panel opens";
    EXPECT_EQ(top->getComponent<ui::Label>()->text, "#1.Ada - 55");
}

} // namespace
