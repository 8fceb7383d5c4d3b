// The match runner: which disappearances of the player's hero are deaths, and how it plays on
// through the deaths and the scenes between matches into the next match.
#include "tools/match_runner.h"

#include <gtest/gtest.h>

#include "core/names.h"
#include "hero/hero_controller.h"
#include "hero/projectile.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/net/network_service.h"

namespace {

// Plays the first match on until the player's spawn grace is over: a shot hurts it from then.
void waitOutSpawnGrace(tools::MatchRunner& match) {
    for (int f = 0; match.player() && match.player()->graced(); ++f) {
        ASSERT_LT(f, 60 * 60) << "the grace lasts a few seconds";
        ASSERT_TRUE(match.step());
    }
}

// A shot from a bot that the player's core cannot survive, fired where the player is.
void shootThePlayer(tools::MatchRunner& match) {
    HeroController* me = match.player();
    ASSERT_NE(me, nullptr);
    engine::Engine& e = match.engine();
    engine::Entity* bot = nullptr;
    for (engine::Entity* hero : e.findAllWithTag(names::tags::Player)) {
        if (hero != &me->entity()) {
            bot = hero;
        }
    }
    ASSERT_NE(bot, nullptr);
    engine::Engine::Scope scope(e);
    engine::Entity* shot = e.instantiate("amm_light", me->entity().position(), {});
    shot->getComponent<Projectile>()->shooter = bot;
    shot->getComponent<Projectile>()->damage = 1000;
    shot->setLayer(e.layerFromName(names::layers::amm_kill));
}

// Plays on with stepThrough() until `done` holds; false if the game stopped first or
// `seconds` of game time went by (a bound, not a wait: each frame is 1/60 s of game time).
template <class Done> bool playThroughUntil(tools::MatchRunner& match, double seconds, Done done) {
    for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
        if (!match.stepThrough()) {
            return false;
        }
        if (done()) {
            return true;
        }
    }
    return false;
}

// The runner reports a death only for a hero that was killed, not for one that went with
// the room.
TEST(MatchRunner, OnlyAKilledPlayerCountsAsDead) {
    engine::LogCapture quiet;
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed" : "left the room");
        tools::MatchRunner match({.seed = 3});
        for (int f = 0; f < 150; ++f) {
            ASSERT_TRUE(match.step());
        }
        ASSERT_NE(match.player(), nullptr);
        engine::Engine& e = match.engine();
        if (killed) {
            waitOutSpawnGrace(match);
            shootThePlayer(match);
        } else {
            net::NetworkService::of(e).leaveRoom();
        }
        const double at = e.time().time;
        for (int f = 0; f < 240 && match.step(); ++f) {
        }
        EXPECT_EQ(match.player(), nullptr);
        if (killed) {
            EXPECT_NEAR(match.playerDiedAt(), at, 0.1);
            EXPECT_EQ(match.playerDeaths(), 1);
            EXPECT_TRUE(match.inMatch()) << "the end panel comes first";
        } else {
            EXPECT_LT(match.playerDiedAt(), 0);
            EXPECT_EQ(match.playerDeaths(), 0);
            EXPECT_FALSE(match.inMatch());
        }
    }
}

// After a death the game leaves the match (the end panel, then the HUD's disconnection), goes
// through the scenes between matches and starts a new match with a new hero for the player;
// step() stops at the end of the first match, stepThrough() plays on.
TEST(MatchRunner, PlaysOnThroughDeathsIntoTheNextMatches) {
    engine::LogCapture quiet;
    tools::MatchRunner match({.seed = 5});
    // The player's hero and a bot to shoot it.
    const auto ready = [&] { return match.inMatch() && match.player() && match.heroCount() >= 2; };
    ASSERT_TRUE(playThroughUntil(match, 10, ready));
    EXPECT_EQ(match.matches(), 1);
    double firstShot = -1;
    for (int death = 1; death <= 2; ++death) {
        SCOPED_TRACE(death);
        waitOutSpawnGrace(match);
        const double diedAt = match.engine().time().time;
        firstShot = firstShot < 0 ? diedAt : firstShot;
        shootThePlayer(match);
        ASSERT_TRUE(playThroughUntil(match, 5, [&] { return match.playerDeaths() == death; }));
        ASSERT_TRUE(playThroughUntil(match, 2 * tools::MatchRunner::kMaxSecondsBetweenMatches,
                                     [&] { return !match.inMatch(); }));
        ASSERT_TRUE(playThroughUntil(match, tools::MatchRunner::kMaxSecondsBetweenMatches, ready))
            << "stuck in " << match.engine().sceneName();
        EXPECT_EQ(match.matches(), death + 1);
        EXPECT_EQ(match.playerDeaths(), death);
        EXPECT_GE(match.engine().time().time - diedAt, 62) << "the end panel and its minute";
    }
    EXPECT_FALSE(match.stuck());
    EXPECT_NEAR(match.playerDiedAt(), firstShot, 0.1) << "the first death is kept";
}

TEST(MatchRunner, StepKeepsToTheFirstMatch) {
    engine::LogCapture quiet;
    tools::MatchRunner match({.seed = 5});
    for (int f = 0; f < 60; ++f) {
        ASSERT_TRUE(match.step());
    }
    net::NetworkService::of(match.engine()).leaveRoom();
    int frames = 0;
    while (match.step()) {
        ASSERT_LT(++frames, 60 * 60) << "the room was left";
    }
    EXPECT_FALSE(match.step());
    EXPECT_EQ(match.matches(), 1);
}

} // namespace
