// The room score table in a real offline match with bots, and outside any room.
#include "scores/room_score_table.h"

#include <gtest/gtest.h>

#include "core/names.h"
#include "hero/hero_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/net/net_types.h"
#include "platform/net/network_service.h"
#include "platform/ui/label.h"
#include "support/game_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// A table of its own with `rows` labels that start out as "x".
struct TestTable {
    RoomScoreTable* table = nullptr;
    std::vector<ui::Label*> labels;

    engine::Entity* own = nullptr; // the row of the player's own rank, when asked for
    ui::Label* ownLabel = nullptr;

    TestTable(engine::Engine& e, int rows, int top, bool withOwnRow = false) {
        engine::Engine::Scope scope(e);
        engine::Entity* holder = e.createEntity("test_table");
        for (int i = 0; i < rows; ++i) {
            engine::Entity* row = e.createEntity("row" + std::to_string(i), holder);
            // The label sits below the row entity, as the table allows.
            auto* l = e.createEntity("text", row)->addComponent<ui::Label>();
            l->text = "x";
            labels.push_back(l);
        }
        table = holder->addComponent<RoomScoreTable>();
        table->maxRows = top;
        for (int i = 0; i < rows; ++i) {
            table->rows.push_back(holder->child(i));
        }
        if (withOwnRow) {
            own = e.createEntity("own", holder);
            ownLabel = e.createEntity("text", own)->addComponent<ui::Label>();
            ownLabel->text = "x";
            table->ownRow = own;
        }
    }
    // The rows drawn in the table's colour for the player's own line.
    std::vector<bool> ownColoured() const {
        std::vector<bool> out;
        for (const ui::Label* l : labels) {
            out.push_back(l->color == table->ownColor);
        }
        return out;
    }
    // The own row's text while it shows, "-" while it is hidden.
    std::string ownText() const { return own->activeSelf() ? ownLabel->text : "-"; }
    Strings texts() const {
        Strings out;
        for (const ui::Label* l : labels) {
            out.push_back(l->text);
        }
        return out;
    }
};

std::vector<HeroController*> bots(engine::Engine& e) {
    std::vector<HeroController*> out;
    for (engine::Entity* hero : e.findAllWithTag(names::tags::Player)) {
        if (auto* pc = hero->getComponent<HeroController>(); pc && pc->isBot) {
            out.push_back(pc);
        }
    }
    return out;
}

class RoomScoreTableTest : public testing::Test {
protected:
    void SetUp() override {
        match_ = gametest::offlineMatch(5, 0, 4);
        match_->seconds(5); // the master has added its bots
        ASSERT_EQ(bots(match_->e()).size(), 3u);
        hero_ = match_->localHero();
        ASSERT_NE(hero_, nullptr);
    }
    // The person at `person` points (hero and room property), the bots at `botScores` in the
    // order the scene search finds them.
    void setScores(int person, std::vector<int> botScores) {
        hero_->score = person;
        {
            engine::Engine::Scope scope(match_->e());
            match_->net().setPlayerProperty(net::kScoreProperty, person);
        }
        const auto found = bots(match_->e());
        for (std::size_t i = 0; i < found.size() && i < botScores.size(); ++i) {
            found[i]->score = botScores[i];
        }
        match_->frame(); // the property arrives between frames
    }
    std::string person(int score) const {
        return " " + match_->net().nickname() + " - " + std::to_string(score);
    }
    std::string bot(int index, int score) {
        return " " + bots(match_->e())[static_cast<std::size_t>(index)]->playerName + " - " +
               std::to_string(score);
    }

    std::unique_ptr<gametest::Client> match_;
    HeroController* hero_ = nullptr;
};

TEST_F(RoomScoreTableTest, RanksPeopleAndBotsByScoreKeepingCollectionOrderOnTies) {
    setScores(50, {70, 50, 20});
    TestTable t(match_->e(), 6, 6);
    match_->frame(); // starts, and refreshes at once
    // The person ranks above the bot with the same score; the person's own hero adds no row;
    // the rows below the last entry are emptied.
    EXPECT_EQ(t.texts(), (Strings{bot(0, 70), person(50), bot(1, 50), bot(2, 20), "", ""}));
}

// The room hears the player's score every 5 s; the player's own table does not lag behind the
// score on screen. Once the hero is gone, the room's last word counts.
TEST_F(RoomScoreTableTest, TheLocalPlayerIsRankedByItsHerosScoreWhileItLives) {
    setScores(10, {70, 50, 20});
    hero_->score = 60; // bought nothing, picked up a lot: the property still says 10
    TestTable t(match_->e(), 4, 4);
    match_->frame();
    EXPECT_EQ(t.texts(), (Strings{bot(0, 70), person(60), bot(1, 50), bot(2, 20)}));
    match_->e().destroy(&hero_->entity());
    match_->seconds(3.1f);
    EXPECT_EQ(t.texts()[3], person(10));
}

TEST_F(RoomScoreTableTest, RefreshesEveryThreeSeconds) {
    setScores(10, {5, 4, 3});
    TestTable t(match_->e(), 4, 4);
    match_->frame();
    ASSERT_EQ(t.texts()[0], person(10));
    setScores(1, {90, 4, 3});
    match_->seconds(2.8f);
    EXPECT_EQ(t.texts()[0], person(10));
    match_->seconds(0.3f);
    // The bot leads now (bots gain points on their own, so only its name is certain).
    const std::string leader = " " + bots(match_->e())[0]->playerName + " - ";
    EXPECT_EQ(t.texts()[0].rfind(leader, 0), 0u) << t.texts()[0];
    EXPECT_EQ(t.texts()[3], person(1));
}

TEST_F(RoomScoreTableTest, TopLimitsTheFilledRows) {
    setScores(50, {40, 30, 20});
    TestTable none(match_->e(), 3, 0);
    TestTable two(match_->e(), 4, 2);
    TestTable beyond(match_->e(), 2, 50);
    match_->frame();
    EXPECT_EQ(none.texts(), (Strings{"", "", ""}));
    EXPECT_EQ(two.texts(), (Strings{person(50), bot(0, 40), "", ""}));
    EXPECT_EQ(beyond.texts(), (Strings{person(50), bot(0, 40)}));
}

// Below the filled rows, the player's own rank stays in sight; within them, the player's line is
// drawn in its own colour and the own row is hidden.
TEST_F(RoomScoreTableTest, ThePlayersOwnRankShowsBelowTheTopRowsWhenItIsLower) {
    struct Case {
        int person;
        std::vector<int> bots;
        int rows, top;
        std::string own;
        std::vector<bool> coloured;
    };
    const Case cases[] = {
        {10, {70, 50, 20}, 2, 2, "4. you - 10", {false, false}},
        {30, {70, 50, 20}, 2, 2, "3. you - 30", {false, false}},
        {60, {70, 50, 20}, 2, 2, "-", {false, true}},
        {90, {70, 50, 20}, 3, 3, "-", {true, false, false}},
        // A tie ranks the person first, as in the rows.
        {20, {70, 50, 20}, 2, 2, "3. you - 20", {false, false}},
        // No rows filled: the own rank still shows.
        {40, {70, 50, 20}, 2, 0, "3. you - 40", {false, false}},
        // More rows than entries: the player is among them.
        {0, {70, 50, 20}, 6, 6, "-", {false, false, false, true, false, false}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.own + " top " + std::to_string(k.top));
        setScores(k.person, k.bots);
        TestTable t(match_->e(), k.rows, k.top, true);
        match_->frame();
        EXPECT_EQ(t.ownText(), k.own);
        EXPECT_EQ(t.ownColoured(), k.coloured);
    }
}

TEST_F(RoomScoreTableTest, TheOwnRowFollowsTheRankAtEachRefresh) {
    setScores(10, {70, 50, 20});
    TestTable t(match_->e(), 2, 2, true);
    match_->frame();
    ASSERT_EQ(t.ownText(), "4. you - 10");
    setScores(99, {70, 50, 20});
    match_->seconds(3.1f);
    EXPECT_EQ(t.ownText(), "-");
    EXPECT_EQ(t.ownColoured(), (std::vector<bool>{true, false}));
    setScores(5, {70, 50, 20});
    match_->seconds(3.1f);
    EXPECT_EQ(t.ownText(), "4. you - 5");
    EXPECT_EQ(t.ownColoured(), (std::vector<bool>{false, false})) << "the colour goes with it";
}

// The match's table starts before the room is joined; it does not wait three seconds to fill.
TEST(RoomScoreTableJoining, TheTableFillsWithinHalfASecondOfTheJoin) {
    engine::LogCapture quiet;
    auto c = gametest::offlineMatch(12, 0, 0, 0); // no frame yet: the room is not joined
    c->frame();
    c->seconds(0.6f);
    ASSERT_TRUE(c->net().inRoom());
    engine::Entity* first = c->e().find("table_row0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getComponent<ui::Label>()->text, " " + c->net().nickname() + " - 0");
}

TEST_F(RoomScoreTableTest, TheMatchHudShowsTheRoom) {
    setScores(12, {0, 0, 0});
    match_->seconds(3.1f);
    engine::Entity* first = match_->e().find("table_row0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getComponent<ui::Label>()->text, person(12));
}

TEST(RoomScoreTableOutsideARoom, OnlyTheFirstRowSaysHowTheConnectionStands) {
    engine::Engine e;
    TestTable t(e, 3, 3, true);
    e.runFrame(1.0f / 60.0f);
    EXPECT_EQ(t.texts(), (Strings{"offline", "x", "x"})) << "never connected";
    EXPECT_EQ(t.ownText(), "-");
}

// Online, outside a room, the table says how the connection stands; offline, where the room is
// on the device and joined at once, it says nothing of the kind.
TEST(RoomScoreTableOutsideARoom, TheConnectionIsToldOnlineAndNothingOffline) {
    gametest::Room room;
    gametest::Client& first = room.join(8, 0);
    ASSERT_TRUE(first.net().inRoom());
    gametest::Client online(9);
    online.net().useRoomHost(room.host);
    ASSERT_TRUE(online.net().connectToRegion("eu", "test"));
    online.frames(2);
    ASSERT_TRUE(online.net().insideLobby());
    online.e().settings().setString(names::keys::server, "eu");
    TestTable lobbyTable(online.e(), 2, 2);
    online.frame();
    EXPECT_EQ(lobbyTable.texts(), (Strings{"online \u00b7 eu", "x"}));

    gametest::Client solo(10);
    ASSERT_TRUE(solo.net().setOfflineMode(true));
    ASSERT_FALSE(solo.net().inRoom());
    TestTable offline(solo.e(), 2, 2);
    solo.frame();
    EXPECT_EQ(offline.texts(), (Strings{"", "x"}));
}

} // namespace

// Online, the room's keeper (the server's own client, master of the bots) is in the room's
// player list but no player: it has no row.
TEST(RoomScoreTableOnline, TheRoomsKeeperHasNoRow) {
    gametest::Room room;
    room.host = std::make_shared<net::RoomHost>(net::RoomHostDef{.keeperPass = "pass"});
    gametest::Client& player = room.join(6, 0);
    gametest::Client keeper(7);
    keeper.net().useRoomHost(room.host);
    keeper.net().setKeeperPass("pass");
    ASSERT_TRUE(keeper.net().connectToRegion("eu", "test"));
    keeper.frames(2);
    ASSERT_TRUE(keeper.net().joinRoom(player.net().roomName()));
    keeper.frames(2);
    room.frames(2);
    ASSERT_TRUE(keeper.net().isMasterClient());
    ASSERT_EQ(player.net().players().size(), 2u);
    TestTable t(player.e(), 3, 3);
    player.frame();
    EXPECT_EQ(t.texts(), (Strings{" " + player.net().nickname() + " - 0", "", ""}));
}
