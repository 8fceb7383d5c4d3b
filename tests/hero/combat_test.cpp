// Contact damage, kills and score: projectiles dropped onto heroes of a real match, the kill
// reward and its stored budget steps, score publishing, and the same across two clients of
// one room.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "balance/balance.h"
#include "content/rules/room_rules.h"
#include "hero/hero_controller.h"
#include "hero/vehicle_block.h"
#include "hud/match_hud.h"
#include "platform/engine/settings.h"
#include "platform/net/room_host.h"
#include "platform/ui/label.h"
#include "support/combat_fixture.h"
#include "support/game_fixture.h"
#include "tools/match_stats.h"

namespace {

using engine::Entity;
using engine::Ref;
using engine::Vec3;
using matchtest::dropShot;
using matchtest::hpOf;
using matchtest::settle;

// An offline match with no bots of its own and no pickups: the local hero is pinned on the
// left, bots are placed by each test out of sensor range of it and of each other.
class CombatTest : public ::testing::Test {
protected:
    void SetUp() override {
        c = gametest::offlineMatch(5, 0, 1);
        matchtest::clearPickups(*c);
        me = c->localHero();
        ASSERT_NE(me, nullptr);
        matchtest::pin(*me, {-10, 20, 0});
        matchtest::endSpawnGrace(*me);
        c->frame();
    }

    // A bot that keeps still and does nothing on its own (no growth, sensing or score).
    HeroController* quietBot(engine::Vec3 at, int parts = 0) {
        HeroController* bot = matchtest::spawnBot(*c, at);
        bot->cancelInvoke();
        matchtest::pin(*bot, at);
        for (int i = 0; i < parts; ++i) {
            matchtest::addPart(*c, *bot, 1);
        }
        c->frame();
        return bot;
    }

    engine::SettingsStore& store() { return c->e().settings(); }

    engine::LogCapture quiet;
    std::unique_ptr<gametest::Client> c;
    HeroController* me = nullptr;
};

TEST_F(CombatTest, ShotsOfTheHeroItselfOrOfNoLivingShooterDoNothing) {
    enum class Shooter { itself, gone, unset };
    HeroController* bot = quietBot({10, 20, 0}, 1);
    const Ref<Entity> hero = &bot->entity();
    const Ref<Entity> part = bot->partHolder->child(0);
    Ref<Entity> gone = &matchtest::spawnBot(*c, {25, 20, 0})->entity();
    c->net().destroy(gone.get());
    c->frame();
    ASSERT_FALSE(gone);

    for (const Shooter shooter : {Shooter::itself, Shooter::gone, Shooter::unset}) {
        for (const Ref<Entity>& target : {hero, part}) {
            SCOPED_TRACE(testing::Message()
                         << "shooter " << static_cast<int>(shooter) << " on " << target->name());
            const float hp = hpOf(*target);
            Ref<Entity> shot = dropShot(*c, nullptr, target->position(), 100);
            auto* amm = shot->getComponent<Projectile>();
            if (shooter == Shooter::itself) {
                amm->shooter = hero;
            } else if (shooter == Shooter::gone) {
                amm->shooter = gone;
            }
            settle(*c);
            ASSERT_TRUE(target) << "destroyed";
            EXPECT_EQ(hpOf(*target), hp);
            EXPECT_TRUE(shot) << "a shot that does nothing is not spent";
            c->e().destroy(shot.get());
            c->frame();
        }
    }
    EXPECT_EQ(bot->partHolder->childCount(), 1);
    EXPECT_EQ(me->score, 0);
    EXPECT_EQ(c->stats->killsByPlayer, 0);
}

TEST_F(CombatTest, AShotLowersHitPointsByItsDamageAndAPartOrCoreAtZeroDies) {
    struct Case {
        const char* what;
        bool core;
        float belowHp; // the shot's damage is the target's hit points minus this
        bool targetDies;
    };
    const Case cases[] = {
        {"part, one hit point left", false, 1, false},
        {"part hit to exactly 0", false, 0, true},
        {"part hit below 0", false, -3, true},
        {"core, half a hit point left", true, 0.5f, false},
        {"core hit to exactly 0", true, 0, true},
        {"core hit below 0", true, -10, true},
    };
    float x = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        x += 5;
        HeroController* bot = quietBot({x, -60 + x, 0}, 2);
        Ref<Entity> hero = &bot->entity();
        const auto parts = matchtest::partsOf(*bot);
        Ref<Entity> target = k.core ? hero : parts[0];
        const float hp = hpOf(*target);
        const int score = me->score;
        Ref<Entity> shot = dropShot(*c, &me->entity(), target->position(), hp - k.belowHp);
        settle(*c);

        EXPECT_FALSE(shot) << "a shot that hits is spent";
        EXPECT_EQ(static_cast<bool>(target), !k.targetDies);
        if (!k.targetDies) {
            EXPECT_FLOAT_EQ(hpOf(*target), k.belowHp);
        }
        EXPECT_EQ(static_cast<bool>(hero), !(k.core && k.targetDies));
        EXPECT_EQ(static_cast<bool>(parts[1]), !(k.core && k.targetDies))
            << "the other parts go with the core only";
        EXPECT_EQ(me->score, score + (k.core && k.targetDies ? 10 : 0));
    }
}

TEST_F(CombatTest, KillingABotRewardsTheLocalHeroAndShowsNoEndPanel) {
    HeroController* bot = quietBot({10, 20, 0}, 3);
    const auto parts = matchtest::partsOf(*bot);
    Ref<Entity> hero = &bot->entity();
    me->boxCount = 4;
    const long long destroyedBefore = c->stats->partsDestroyed;

    dropShot(*c, &me->entity(), bot->entity().position(), hpOf(bot->entity()));
    settle(*c);

    EXPECT_FALSE(hero);
    for (const auto& part : parts) {
        EXPECT_FALSE(part);
    }
    EXPECT_EQ(c->stats->partsDestroyed - destroyedBefore, 3);
    EXPECT_EQ(me->score, 10);
    EXPECT_EQ(me->boxCount, 14);
    EXPECT_EQ(c->stats->killsByPlayer, 1);
    EXPECT_EQ(store().getInt(names::keys::pointmax), 1) << "the first kill ever";
    EXPECT_EQ(store().getInt(names::keys::exp), 0);
    MatchHud* hud = c->e().published<MatchHud>();
    EXPECT_FALSE(hud->isInvoking(names::calls::getEnd));
    c->seconds(2.5f);
    EXPECT_FALSE(hud->endPanel->activeSelf());
}

TEST_F(CombatTest, TwoKillingShotsInOneStepKillAndScoreOnce) {
    HeroController* bot = quietBot({10, 20, 0});
    const Vec3 core = bot->entity().position();
    const float hp = hpOf(bot->entity());
    Ref<Entity> first = dropShot(*c, &me->entity(), core, hp);
    Ref<Entity> second = dropShot(*c, &me->entity(), core + Vec3{0.1f, 0, 0}, hp);
    settle(*c);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(me->score, 10);
    EXPECT_EQ(c->stats->killsByPlayer, 1);
    EXPECT_EQ(store().getInt(names::keys::pointmax), 1);
}

TEST_F(CombatTest, TheLocalHerosDeathCreditsTheBotAndShowsTheEndPanelTwoSecondsLater) {
    HeroController* bot = quietBot({10, 20, 0});
    matchtest::addPart(*c, *me, 1);
    const auto myParts = matchtest::partsOf(*me);
    Ref<Entity> mine = &me->entity();
    const int botScore = bot->score;
    const int botBox = bot->boxCount;
    MatchHud* hud = c->e().published<MatchHud>();

    dropShot(*c, &bot->entity(), me->entity().position(), hpOf(me->entity()));
    settle(*c);

    EXPECT_FALSE(mine);
    EXPECT_FALSE(myParts[0]);
    EXPECT_EQ(bot->score, botScore + 10);
    EXPECT_EQ(bot->boxCount, botBox);
    EXPECT_EQ(c->stats->killsByBots, 1);
    EXPECT_FALSE(store().hasKey(names::keys::exp)) << "a bot's kill writes no stored key";
    EXPECT_FALSE(store().hasKey(names::keys::pointmax));
    EXPECT_TRUE(hud->isInvoking(names::calls::getEnd));
    c->seconds(1.8f); // the shot landed about 4 frames ago
    EXPECT_FALSE(hud->endPanel->activeSelf());
    c->seconds(0.2f);
    EXPECT_TRUE(hud->endPanel->activeSelf());
}

TEST_F(CombatTest, EachKillOfThePlayerAdvancesTheStoredBudgetSteps) {
    struct Case {
        std::optional<int> pointmax, exp; // stored before; empty: missing
        int kills;
        int wantPointmax, wantExp;
    };
    const Case cases[] = {
        {{}, {}, 1, 1, 0},  // the first kill ever
        {12, 0, 1, 12, 1},  // one kill towards the next step
        {12, 0, 2, 13, 0},  // 12 / 5 = 2 kills make a step
        {12, {}, 1, 12, 1}, // "exp" created as 0 first
        {3, 0, 1, 4, 0},    // below 5 every kill is a step
        {9, 0, 1, 10, 0},   // 9 / 5 = 1: still every kill
        {10, 0, 1, 10, 1},  // from 10, every second kill
        {15, 1, 1, 15, 2},  // from 15, every third
        {15, 2, 1, 16, 0},  //
        {20, 7, 1, 21, 0},  // above the step already: the next kill steps
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "pointmax " << k.pointmax.value_or(-1) << ", exp "
                                        << k.exp.value_or(-1) << ", kills " << k.kills);
        store().deleteKey(names::keys::pointmax);
        store().deleteKey(names::keys::exp);
        if (k.pointmax) {
            store().setInt(names::keys::pointmax, *k.pointmax);
        }
        if (k.exp) {
            store().setInt(names::keys::exp, *k.exp);
        }
        const int score = me->score;
        const int boxes = me->boxCount;
        for (int i = 0; i < k.kills; ++i) {
            me->networkView()->rpc(names::remote::addkill, net::RpcTarget::All);
            c->frame();
        }
        EXPECT_EQ(store().getInt(names::keys::pointmax), k.wantPointmax);
        EXPECT_EQ(store().getInt(names::keys::exp), k.wantExp);
        EXPECT_EQ(me->score, score + 10 * k.kills);
        EXPECT_EQ(me->boxCount, boxes + 10 * k.kills);
    }
}

// A score can reach a hero from elsewhere ("aiscore", the stored keys): the kill reward stops
// at the top of the int range instead of overflowing.
TEST_F(CombatTest, TheKillRewardSaturatesAtTheTopOfTheIntRange) {
    constexpr int kTop = std::numeric_limits<int>::max();
    struct Case {
        const char* what;
        int score, boxes, pointmax, exp;
        int wantScore, wantBoxes, wantPointmax, wantExp;
    };
    const Case cases[] = {
        {"all at the top", kTop, kTop, kTop, kTop, kTop, kTop, kTop, 0},
        {"just below the top", kTop - 3, kTop - 9, 10, kTop - 1, kTop, kTop, 11, 0},
        {"a budget step at the top", 0, 0, kTop, kTop / 5 - 1, 10, 10, kTop, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        me->score = k.score;
        me->boxCount = k.boxes;
        store().setInt(names::keys::pointmax, k.pointmax);
        store().setInt(names::keys::exp, k.exp);
        me->networkView()->rpc(names::remote::addkill, net::RpcTarget::All);
        c->frame();
        EXPECT_EQ(me->score, k.wantScore);
        EXPECT_EQ(me->boxCount, k.wantBoxes);
        EXPECT_EQ(store().getInt(names::keys::pointmax), k.wantPointmax);
        EXPECT_EQ(store().getInt(names::keys::exp), k.wantExp);
    }
}

// Two clients in one room: a is the master, b joined second.
class TwoClientsTest : public ::testing::Test {
protected:
    void SetUp() override {
        room.host = std::make_shared<net::RoomHost>(
            net::RoomHostDef{.pingMs = 37, .rules = gametest::handPlacedRules(), .clock = [this] {
                                 return room.gameTime();
                             }});
        a = &room.join(21, 0);
        b = &room.join(22, 0);
        room.frames(3);
        matchtest::clearPickups(*a);
        matchtest::clearPickups(*b);
        heroA = a->localHero();
        heroB = b->localHero();
        ASSERT_NE(heroA, nullptr);
        ASSERT_NE(heroB, nullptr);
        matchtest::pin(*heroA, {-20, 20, 0});
        matchtest::pin(*heroB, {20, 20, 0});
        matchtest::endSpawnGrace(*heroA);
        matchtest::endSpawnGrace(*heroB);
        // Long enough for each copy to glide to where its pin holds the hero (a hero far from
        // a client's own reaches it five times a second).
        room.frames(30);
    }

    engine::LogCapture quiet;
    gametest::Room room;
    gametest::Client* a = nullptr;
    gametest::Client* b = nullptr;
    HeroController* heroA = nullptr;
    HeroController* heroB = nullptr;
};

TEST_F(TwoClientsTest, DamageOnAClientThatDoesNotControlTheHeroNeverDestroysAnything) {
    Entity* partOnA = matchtest::addPart(*a, *heroA, 1);
    room.frames(3);
    HeroController* heroAonB = matchtest::copyOn(*b, *heroA);
    ASSERT_NE(heroAonB, nullptr);
    ASSERT_EQ(heroAonB->partHolder->childCount(), 1);
    Ref<Entity> partOnB = heroAonB->partHolder->child(0);
    Ref<Entity> coreOnB = &heroAonB->entity();
    const float coreHp = hpOf(heroA->entity());
    const float partHp = hpOf(*partOnA);

    Ref<Entity> shot1 = dropShot(*b, &heroB->entity(), partOnB->position(), 100);
    Ref<Entity> shot2 = dropShot(*b, &heroB->entity(), coreOnB->position(), 100);
    room.frames(6);

    EXPECT_FALSE(shot1);
    EXPECT_FALSE(shot2);
    ASSERT_TRUE(partOnB);
    ASSERT_TRUE(coreOnB);
    EXPECT_FLOAT_EQ(hpOf(*partOnB), partHp - 100) << "b's copy keeps its own bookkeeping";
    EXPECT_FLOAT_EQ(hpOf(*coreOnB), coreHp - 100);
    EXPECT_FLOAT_EQ(hpOf(*partOnA), partHp) << "a's copy is untouched";
    EXPECT_FLOAT_EQ(hpOf(heroA->entity()), coreHp);
    EXPECT_EQ(heroA->partHolder->childCount(), 1);
    EXPECT_EQ(heroB->score, 0) << "no kill was sent";
    EXPECT_FALSE(matchtest::triedForeignDestroy(quiet));
}

TEST_F(TwoClientsTest, AddkillReachesEveryCopyOfTheKillerAndRewardsOnlyOnItsController) {
    // a controls the bot; b's hero fires the last shot, as seen on a, from within its reach.
    HeroController* bot = matchtest::spawnBot(*a, {0, -20, 0});
    bot->cancelInvoke();
    matchtest::pin(*bot, {0, -20, 0});
    room.seconds(balance::fairPlay::kVictimMinSeconds); // in play: its death is a kill
    HeroController* botOnB = matchtest::copyOn(*b, *bot);
    HeroController* heroBonA = matchtest::copyOn(*a, *heroB);
    ASSERT_NE(botOnB, nullptr);
    ASSERT_NE(heroBonA, nullptr);
    Ref<Entity> botRefA = &bot->entity();
    Ref<Entity> botRefB = &botOnB->entity();

    dropShot(*a, &heroBonA->entity(), bot->entity().position(), 1000);
    room.frames(6);

    EXPECT_FALSE(botRefA);
    EXPECT_FALSE(botRefB) << "the death reaches every client";
    EXPECT_EQ(heroB->score, 10);
    EXPECT_EQ(heroB->boxCount, 10);
    EXPECT_EQ(b->e().settings().getInt(names::keys::pointmax), 1);
    EXPECT_EQ(heroBonA->score, 0) << "a copy that does not control the killer";
    EXPECT_EQ(heroBonA->boxCount, 0);
    EXPECT_FALSE(a->e().settings().hasKey(names::keys::pointmax));
    EXPECT_EQ(a->stats->killsByPlayer + a->stats->killsByBots, 0);
    EXPECT_EQ(b->stats->killsByPlayer, 1);
}

TEST_F(TwoClientsTest, SetScorePublishesTheScorePingAndPartCounterEveryFiveSeconds) {
    matchtest::addPart(*a, *heroA, 1);
    heroA->score = 42;
    const net::Player* aOnB = b->net().otherPlayers().at(0);
    // The first publication comes within 3 s of the hero's start.
    for (int i = 0; i < 200 && !b->net().playerProperty(*aOnB, net::kScoreProperty); ++i) {
        room.frames(1);
    }
    ASSERT_EQ(b->net().playerProperty(*aOnB, net::kScoreProperty), 42);
    EXPECT_EQ(heroA->ping, 37);
    MatchHud* hud = a->e().published<MatchHud>();
    EXPECT_EQ(hud->pingLabel->text, "ping:37");
    EXPECT_EQ(hud->partCountLabel->text, "1/" + std::to_string(heroA->maxParts));

    // Other clients see the score of the last publication, up to 5 s old.
    room.frames(30);
    heroA->score = 55;
    const double changedAt = b->e().time().time;
    while (b->net().playerProperty(*aOnB, net::kScoreProperty) == 42 &&
           b->e().time().time < changedAt + 6) {
        room.frames(1);
    }
    EXPECT_EQ(b->net().playerProperty(*aOnB, net::kScoreProperty), 55);
    EXPECT_NEAR(b->e().time().time - changedAt, 4.5, 0.1) << "the next one, 5 s after the first";
}

// A bot's score as the largest int, then a kill by that bot: the bot's controller adds the
// reward without overflowing. Sent as "aiscore", such a score is one no match gives: the room
// refuses it and every copy keeps the bot's score.
TEST_F(TwoClientsTest, ABotsKillAfterAHugeScoreSaturatesAndTheRoomRefusesItAsAClaim) {
    HeroController* bot = matchtest::spawnBot(*a, {0, -30, 0});
    ASSERT_NE(bot, nullptr);
    bot->cancelInvoke();
    room.frames(3);
    HeroController* botOnB = matchtest::copyOn(*b, *bot);
    ASSERT_NE(botOnB, nullptr);
    const int before = botOnB->score;
    constexpr int kTop = std::numeric_limits<int>::max();
    bot->networkView()->rpc(names::remote::aiscore, net::RpcTarget::All, kTop);
    room.frames(3);
    EXPECT_EQ(botOnB->score, before);
    EXPECT_EQ(a->net().refusedCount(), 1);

    bot->score = kTop;
    {
        engine::Engine::Scope scope(a->e());
        bot->creditKill(); // as the kill's remote call runs it on the controller
    }
    EXPECT_EQ(bot->score, kTop);
}

TEST_F(TwoClientsTest, AiscoreMakesTheCopiesOfABotAgree) {
    HeroController* bot = matchtest::spawnBot(*a, {0, -40, 0});
    matchtest::pin(*bot, {0, -40, 0});
    room.frames(2);
    HeroController* botOnB = matchtest::copyOn(*b, *bot);
    ASSERT_NE(botOnB, nullptr);
    EXPECT_TRUE(bot->isInvoking(names::calls::setScoreai));
    EXPECT_FALSE(botOnB->isInvoking(names::calls::setScoreai));
    bot->score = 77;
    botOnB->score = 5;

    room.frames(static_cast<int>(3.1f / gametest::kFrame)); // the first "aiscore" at 3 s
    EXPECT_EQ(bot->score, 77);
    EXPECT_EQ(botOnB->score, 77);

    bot->score = 90;
    room.frames(static_cast<int>(5.0f / gametest::kFrame));
    EXPECT_EQ(botOnB->score, 90);
}

} // namespace
