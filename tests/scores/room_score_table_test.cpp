// The room score table in a real offline match with bots, and outside any room.
#include "scores/room_score_table.h"

#include <gtest/gtest.h>

#include "core/names.h"
#include "hero/hero_controller.h"
#include "platform/engine/engine.h"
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

    TestTable(engine::Engine& e, int rows, int top) {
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
    }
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

TEST_F(RoomScoreTableTest, TheMatchHudShowsTheRoom) {
    setScores(12, {0, 0, 0});
    match_->seconds(3.1f);
    engine::Entity* first = match_->e().find("table_row0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getComponent<ui::Label>()->text, person(12));
}

TEST(RoomScoreTableOutsideARoom, OnlyTheFirstRowShowsTheConnectionState) {
    engine::Engine e;
    TestTable t(e, 3, 3);
    e.runFrame(1.0f / 60.0f);
    const std::string state = net::NetworkService::of(e).stateName();
    EXPECT_FALSE(state.empty());
    EXPECT_EQ(t.texts(), (Strings{state, "x", "x"}));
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
