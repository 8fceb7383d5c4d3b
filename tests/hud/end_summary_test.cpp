// The end panel tells who destroyed the local player's vehicle and how long it lived, beside
// the final score.
#include <gtest/gtest.h>

#include <string>

#include "hud/end_summary.h"
#include "hud/match_hud.h"
#include "platform/net/room_host.h"
#include "platform/ui/label.h"
#include "support/combat_fixture.h"
#include "support/game_fixture.h"

namespace {

// Null means either that the panel has no child of that name or that the child carries no Label.
ui::Label* endLabel(const MatchHud& hud, std::string_view name) {
    engine::Entity* e = hud.endPanel->findChild(name);
    return e ? e->getComponent<ui::Label>() : nullptr;
}

TEST(EndSummary, TheLivedTimeReadsMinutesAndSecondsAndTheKillerItsNameAndBotMark) {
    struct Lived {
        float seconds;
        const char* text;
    };
    // Seconds are cut, not rounded, so 59.99 still reads 0:59. Minutes never roll over into hours:
    // 3725 s is 62 * 60 + 5, hence 62:05. A negative time reads as zero.
    for (const Lived k : {Lived{0, "0:00"}, Lived{0.99f, "0:00"}, Lived{9.5f, "0:09"},
                          Lived{59.99f, "0:59"}, Lived{60, "1:00"}, Lived{65.2f, "1:05"},
                          Lived{600, "10:00"}, Lived{3725, "62:05"}, Lived{-3, "0:00"}}) {
        EXPECT_EQ(EndSummary::livedText(k.seconds), k.text) << k.seconds;
    }
    EXPECT_EQ(EndSummary::killerText("gust12", true), "gust12 (bot)");
    EXPECT_EQ(EndSummary::killerText("Ada", false), "Ada");
    EXPECT_EQ(EndSummary::killerText("", false), "-");
}

TEST(EndSummary, ABotsKillShowsTheBotAndTheVehiclesLifeOnTheEndPanel) {
    auto c = gametest::offlineMatch(81, 0, 1);
    engine::LogCapture quiet;
    const matchtest::PinnedDuel duel = matchtest::pinnedDuel(*c, "gust77");
    HeroController* me = duel.me;
    HeroController* bot = duel.bot;
    ASSERT_NE(me, nullptr);
    ASSERT_NE(bot, nullptr);
    MatchHud* hud = c->e().published<MatchHud>();
    // Null until the hero dies, so the non-null check after the shot proves that this shot made
    // the record.
    ASSERT_EQ(hud->death(), nullptr);

    // 64.5 s from the hero's start in the match's first frames; the pin moves a little now and
    // then, so that the idle check sees a player who is there.
    for (int i = 0; i < 6; ++i) {
        c->seconds(10.75f);
        matchtest::pin(*me, {-10.0f + 0.5f * static_cast<float>(i), 20, 0});
    }
    // The shot carries the hero's whole hit points, so one hit is enough, and it is aimed at where
    // the last pin left the hero, x = -7.5.
    matchtest::dropShot(*c, &bot->entity(), me->entity().position(), matchtest::hpOf(me->entity()));
    matchtest::settle(*c);
    ASSERT_NE(hud->death(), nullptr);
    // The panel opens two seconds after the death; the extra 0.1 s steps past that.
    c->seconds(2.1f);
    ASSERT_TRUE(hud->endPanel->activeSelf());
    ASSERT_NE(endLabel(*hud, "txt_killer"), nullptr);
    EXPECT_EQ(endLabel(*hud, "txt_killer")->text, "gust77 (bot)");
    // 64.5 s is cut to 64, or 1:04. The 0.2 s tolerance below stays between 64.3 and 64.7, so it
    // cannot change this text.
    EXPECT_EQ(endLabel(*hud, "txt_lived")->text, "1:04");
    EXPECT_NEAR(hud->death()->livedSeconds, 64.5f, 0.2f);
}

TEST(EndSummary, AnotherPlayersKillShowsThatPlayersName) {
    gametest::Room room;
    gametest::Client& a = room.join(83, 0);
    gametest::Client& b = room.join(84, 0);
    engine::LogCapture quiet;
    room.frames(3);
    const matchtest::PinnedPlayers players = matchtest::pinPlayers(a, b);
    HeroController* heroA = players.a;
    HeroController* heroB = players.b;
    ASSERT_NE(heroA, nullptr);
    ASSERT_NE(heroB, nullptr);
    matchtest::endSpawnGrace(*heroA);
    room.frames(2);
    // The shot is dropped in a's engine, so its owner has to be a's copy of the other hero, not
    // the entity that lives in b's.
    HeroController* heroBonA = matchtest::copyOn(a, *heroB);
    ASSERT_NE(heroBonA, nullptr);

    matchtest::dropShot(a, &heroBonA->entity(), heroA->entity().position(),
                        matchtest::hpOf(heroA->entity()));
    room.frames(static_cast<int>(2.3f / gametest::kFrame));
    MatchHud* hud = a.e().published<MatchHud>();
    ASSERT_TRUE(hud->endPanel->activeSelf());
    // The label on a's panel must match the name held by b's own hero, with no bot mark added.
    EXPECT_EQ(endLabel(*hud, "txt_killer")->text, heroB->playerName);
    EXPECT_EQ(heroB->playerName, "p2");
}

} // namespace
