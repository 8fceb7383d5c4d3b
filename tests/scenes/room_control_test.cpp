// The game's rules of control in a room that enforces them: honest clients never break one;
// a bot's parts, its scheduled work and its bonuses pass with the master role; and what a
// modified client forges is refused while nothing of another player changes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../platform/net/host_peer.h"
#include "balance/balance.h"
#include "core/names.h"
#include "hero/hero_controller.h"
#include "hero/vehicle_block.h"
#include "platform/engine/log.h"
#include "platform/net/net_messages.h"
#include "platform/net/network_view.h"
#include "support/combat_fixture.h"
#include "support/game_fixture.h"
#include "tools/match_stats.h"
#include "tools/scripted_pilot.h"

namespace {

using gametest::Client;
using gametest::Room;
using namespace net::wire;

// The entity must carry a NetworkView, because the result is used without a null check.
int viewOf(const engine::Entity& e) {
    return e.getComponent<net::NetworkView>()->viewId();
}

HeroController* copyOf(Client& c, int view) {
    net::NetworkView* v = c.net().find(view);
    return v ? v->entity().getComponent<HeroController>() : nullptr;
}

float partBonuses(const HeroController& hero) {
    float sum = 0;
    for (engine::Entity* child : hero.partHolder->children()) {
        sum += child->getComponent<VehicleBlock>()->speedBonus;
    }
    return sum + hero.getComponent<VehicleBlock>()->speedBonus; // a bot's core counts too
}

bool botWork(const HeroController& bot) {
    return bot.isInvoking(names::calls::getMove) && bot.isInvoking(names::calls::creBotBuild) &&
           bot.isInvoking(names::calls::setScoreai);
}

} // namespace

TEST(RoomControl, HonestClientsBreakNoRuleInAMatchWithBots) {
    engine::LogCapture quiet;
    Room room;
    Client& a = room.join(51, -1, 8);
    Client& b = room.join(52, -1, 8);
    room.frames(60 * 40);
    EXPECT_GE(a.e().countWithTag(names::tags::Player), 4) << "the master made bots";
    // Refusals are counted in two places, by the room's host for what reaches it and by each
    // client for what it turns down itself, so all three counts must stay at zero.
    EXPECT_EQ(room.host->traffic().refused, 0);
    EXPECT_EQ(a.net().refusedCount(), 0);
    EXPECT_EQ(b.net().refusedCount(), 0);
}

TEST(RoomControl, ABotsPartsWorkAndBonusesPassWithTheMasterRole) {
    engine::LogCapture quiet;
    Room room;
    Client& a = room.join(53, 0);
    Client& b = room.join(54, 0);
    HeroController* bot = matchtest::spawnBot(a, {30, -30, 0});
    ASSERT_NE(bot, nullptr);
    matchtest::addPart(a, *bot, 1);
    matchtest::addPart(a, *bot, 4);
    room.frames(20);
    const int botView = viewOf(bot->entity());
    HeroController* onB = copyOf(b, botView);
    ASSERT_NE(onB, nullptr);
    ASSERT_EQ(onB->partHolder->childCount(), 2);
    const float base = onB->speedBonus;
    EXPECT_TRUE(botWork(*bot));
    EXPECT_FALSE(botWork(*onB));
    EXPECT_NEAR(bot->speedBonus - partBonuses(*bot), base, 1e-5f);

    // a's pause hands the role to b.
    a.e().pause(true);
    room.frames(3);
    ASSERT_TRUE(b.net().isMasterClient());
    EXPECT_TRUE(onB->isMine());
    for (engine::Entity* part : onB->partHolder->children()) {
        EXPECT_TRUE(part->getComponent<net::NetworkView>()->isMine()) << "the parts came along";
    }
    EXPECT_TRUE(botWork(*onB)) << "b moves, grows and scores the bot now";
    EXPECT_FALSE(botWork(*bot));
    EXPECT_NEAR(onB->speedBonus, base + partBonuses(*onB), 1e-5f);
    EXPECT_NEAR(bot->speedBonus, base, 1e-5f) << "a took off what it had added";

    // b kills the bot once it is in play: every part goes with it, on every client and in the
    // room.
    room.seconds(balance::fairPlay::kVictimMinSeconds);
    const int partsBefore = onB->partHolder->childCount();
    const int objectsBefore = room.host->rooms()[0].objectCount;
    HeroController* heroB = b.localHero();
    ASSERT_NE(heroB, nullptr);
    engine::Ref<engine::Entity> shot =
        matchtest::dropShot(b, &heroB->entity(), onB->entity().position(), 1000);
    room.frames(6);
    EXPECT_FALSE(shot) << "it hit";
    EXPECT_EQ(copyOf(a, botView), nullptr);
    EXPECT_EQ(copyOf(b, botView), nullptr);
    EXPECT_EQ(room.host->rooms()[0].objectCount, objectsBefore - 1 - partsBefore);
    EXPECT_EQ(a.net().refusedCount() + b.net().refusedCount(), 0);
}

TEST(RoomControl, WhatAModifiedClientForgesIsRefusedAndNothingOfTheOthersChanges) {
    engine::LogCapture quiet;
    Room room;
    Client& a = room.join(55, 0);
    Client& b = room.join(56, 0);
    HeroController* heroA = a.localHero();
    HeroController* heroB = b.localHero();
    ASSERT_NE(heroA, nullptr);
    ASSERT_NE(heroB, nullptr);
    heroA->baseSpeed = 0; // a holds its hero where it is
    HeroController* bot = matchtest::spawnBot(a, {10, 10, 0});
    ASSERT_NE(bot, nullptr);
    room.frames(60 * 4); // the bot's first "aiscore" makes its copies agree
    const int botView = viewOf(bot->entity());
    const int heroAView = viewOf(heroA->entity());
    const int heroBView = viewOf(heroB->entity());
    HeroController* botOnB = copyOf(b, botView);
    const int scoreB = heroB->score;

    // Through b's own network service: calls the game would never make from b.
    {
        engine::Engine::Scope scope(b.e());
        botOnB->networkView()->rpc(names::remote::aiscore, net::RpcTarget::All, 9999);
        heroB->networkView()->rpc(names::remote::addkill, net::RpcTarget::All);
    }
    // And raw, as a client that sends whatever it likes; it joins the room as a third player.
    nettest::Peer raw(*room.host);
    raw.send(Hello{"eu", "test", ""});
    raw.send(JoinRandom{"forger", {}});
    const int forger = raw.all<Joined>().at(0).localActor;
    const int own = forger * kViewsPerActor + 1;
    raw.send(PlayerProperty{a.net().localPlayer()->actorNumber, "score", 5000});
    raw.send(Destroy{{heroAView}});
    raw.send(Transforms{0, {{heroAView, {50, 50, 0}, {}}}});
    raw.send(Create{own, 0, names::templates::Player.data(), {}, {}, 0, {std::string("gust1"), 1}});
    raw.send(Create{own + 1, forger, "BoxI", {}, {}, 0, {}});
    raw.send(Create{own + 2, forger, "box_light", {}, {}, 0, {heroAView}});
    raw.send(Rpc{0, heroBView, std::string(names::remote::addkill), false, 0});
    room.frames(30);

    EXPECT_EQ(b.net().refusedCount(), 2);
    EXPECT_EQ(raw.all<Refused>().size(), 7u);
    EXPECT_EQ(a.net().refusedCount(), 0);
    EXPECT_NE(bot->score, 9999) << "the bot's score is its controller's";
    EXPECT_NE(botOnB->score, 9999);
    EXPECT_LT(heroB->score, scoreB + 10) << "no kill without a destruction (pickups count)";
    for (Client* c : {&a, &b}) {
        SCOPED_TRACE(c == &a ? "on a" : "on b");
        HeroController* copy = copyOf(*c, heroAView);
        ASSERT_NE(copy, nullptr) << "a's hero lives";
        EXPECT_EQ(copy->entity().position(), heroA->entity().position())
            << "and stays where a holds it";
        EXPECT_EQ(copy->partHolder->childCount(), 0) << "no part was forced on it";
        EXPECT_EQ(c->e().countWithTag(names::tags::Player), 3);
        for (int forged : {own, own + 1, own + 2}) {
            EXPECT_EQ(c->net().find(forged), nullptr) << "nothing the forger made";
        }
        for (const net::Player* p : c->net().players()) {
            EXPECT_NE(c->net().playerProperty(*p, "score").value_or(0), 5000);
        }
    }
    EXPECT_TRUE(a.net().inRoom());
    EXPECT_TRUE(b.net().inRoom());
}

// Three piloted players and the master's bots in a room with every rule on, at the frame times
// of a fast machine down to a slow one: every kill the room passes on has its victim's
// destruction, none is refused, and nothing an honest client sends is refused.
TEST(RoomControl, HonestKillsAreCreditedOnceAtEveryFrameRate) {
    engine::LogCapture quiet;
    for (const float dt : {1.0f / 60, 1.0f / 30, 0.1f}) {
        SCOPED_TRACE(dt);
        Room room;
        std::vector<Client*> players;
        for (int i = 0; i < 3; ++i) {
            players.push_back(&room.join(61 + static_cast<std::uint64_t>(i), -1, 8));
        }
        std::vector<std::unique_ptr<tools::ScriptedPilot>> pilots;
        for (int i = 0; i < 3; ++i) {
            pilots.push_back(std::make_unique<tools::ScriptedPilot>(71 + i));
        }
        // A minute: a player who dies sees its end panel for longer than what is left.
        while (room.gameTime() < 60) {
            for (int i = 0; i < 3; ++i) {
                players[static_cast<std::size_t>(i)]->frame(
                    [&](engine::Input&) {
                        pilots[static_cast<std::size_t>(i)]->drive(
                            players[static_cast<std::size_t>(i)]->e());
                    },
                    dt);
            }
        }
        long long credited = 0;
        for (Client* c : players) {
            credited += c->stats->killsByPlayer + c->stats->killsByBots;
            EXPECT_EQ(c->stats->killsWithoutVictim(), 0);
            EXPECT_EQ(c->net().refusedCount(), 0);
        }
        EXPECT_GT(credited, 0) << "kills were made";
        EXPECT_EQ(room.host->traffic().killsRefused, 0);
        EXPECT_EQ(room.host->traffic().refused, 0);
        EXPECT_EQ(room.host->traffic().transformsClamped, 0);
    }
}
