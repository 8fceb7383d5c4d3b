// The leaderboard panel in a small scene of its own (the client, the panel, the row template
// under the list), against the real arena-server and against stand-ins that answer badly.
#include "scores/leaderboard_screen.h"

#include <gtest/gtest.h>

#include "core/names.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/ui/label.h"
#include "scores/leaderboard_client.h"
#include "scores_fixture.h"
#include "support/canned_http_server.h"
#include "support/silent_listener.h"

namespace {

using leaderboard::LeaderboardClient;
using testing_support::CannedHttpServer;
using Strings = std::vector<std::string>;

const render::Color kWhite{1, 1, 1, 1};
// The own row is drawn in this colour and the rows of the top list in white.
const render::Color kYellow{1, 0.92156863f, 0.015686275f, 1};

bool sameColor(const render::Color& a, const render::Color& b) {
    // Exact comparison without a tolerance, so the constants above must match the panel's colours
    // to the last float digit.
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// `build` reads url_ and game_ each time a scene loads, so a test that wants another server must
// change url_ before calling load.
class LeaderboardScreenTest : public scorestest::ServerSuite {
protected:
    void SetUp() override {
        ServerSuite::SetUp();
        ASSERT_FALSE(LeaderboardClient::busy);
        trustServer(engine_);
        game_ = uniqueGame();
        url_ = leaderboardUrl();
        // Both names build the same scene. The panel tells them apart by the scene's name: in
        // room_game it posts the last score, in room_name it only reads.
        for (std::string_view scene : {names::scenes::room_game, names::scenes::room_name}) {
            engine_.registerScene(std::string(scene), [this](engine::Engine& e) { build(e); });
        }
    }

    // The scene: the client, and the panel (hidden) with its list and row template.
    void build(engine::Engine& e) {
        auto* client = e.createEntity("LeaderboardClient")->addComponent<LeaderboardClient>();
        client->scriptUrl = url_;
        client->sharedSecret = scorestest::kSecret;
        client->gameId = game_;
        panel_ = e.createEntity("panel_end");
        // Hidden before the screen component is added, so the series of requests starts when a
        // test shows the panel and not while the scene is built.
        panel_->setActive(false);
        engine::Entity* area = e.createEntity("panel_board", panel_);
        list_ = e.createEntity("board_list", area);
        row_ = e.createEntity("txt_list", list_);
        row_->addComponent<ui::Label>()->fontSize = 17;
        // This entity is both the template for the list's rows and the own row, and it stays the
        // first child of the list.
        row_->setActive(false);
        screen_ = area->addComponent<LeaderboardScreen>();
        screen_->ownRow = row_;
        screen_->rowList = list_;
    }

    void load(std::string_view scene) { engine_.loadSceneNow(scene); }
    LeaderboardClient& client() { return *LeaderboardClient::current(); }

    // Posts straight through the scene's client and waits for the answer.
    void seed(const std::string& name, float score, const std::string& id) {
        bool done = false;
        // An empty id posts under this installation's identifier, which is what makes the row
        // count as the player's own.
        ASSERT_TRUE(client().postScore(name, score, id, [&](bool ok) {
            EXPECT_TRUE(ok);
            done = true;
        }));
        ASSERT_TRUE(scorestest::framesUntil(engine_, [&] { return done; }));
    }

    // Waits until the panel's series of requests is over: nothing in flight, nothing due.
    bool settle() {
        // Both checks are needed: between a refusal and the next try nothing is in flight but a
        // call is still scheduled, and during a request the reverse can hold.
        return scorestest::framesUntil(engine_, [&] {
            for (std::string_view m : {names::calls::add, names::calls::btnADDScore,
                                       names::calls::btnGetTOP, names::calls::btnGetUUID_Score}) {
                if (screen_->isInvoking(m)) {
                    return false;
                }
            }
            return !LeaderboardClient::busy;
        });
    }

    // The texts of the shown rows, top to bottom (the own row first when it shows).
    Strings shownRows() const {
        Strings out;
        for (engine::Entity* child : list_->children()) {
            // Skips the hidden template, and rows already marked for destruction, which can stay
            // among the children until a later frame.
            if (child->activeSelf() && !child->destroyRequested()) {
                out.push_back(child->getComponentInChildren<ui::Label>()->text);
            }
        }
        return out;
    }

    engine::LogCapture log_;
    engine::Engine engine_;
    std::string game_, url_;
    // These point into the loaded scene and are set by `build`, so they are null until a test
    // calls load.
    engine::Entity* panel_ = nullptr;
    engine::Entity* list_ = nullptr;
    engine::Entity* row_ = nullptr;
    LeaderboardScreen* screen_ = nullptr;
};

TEST_F(LeaderboardScreenTest, OutsideTheMatchItShowsTheTopAndTheOwnRowWithoutPosting) {
    load(names::scenes::room_name);
    seed("Bob", 30, "u-b");
    seed("Me", 25, "");
    seed("Cid", 20, "u-c");
    engine_.settings().setString(names::keys::name, "Me");
    // A decoy: if the panel posted outside the match, the own row would read 99 instead of the
    // seeded 25.
    engine_.settings().setInt(names::keys::score_online, 99);
    log_.clear();
    panel_->setActive(true);
    engine_.runFrame(1.0f / 60.0f);
    EXPECT_TRUE(screen_->isInvoking(names::calls::add)); // one second after it shows
    ASSERT_TRUE(settle());
    // The own row says "you." in place of its rank, and the same player still appears in the
    // numbered list as #2.
    EXPECT_EQ(shownRows(), (Strings{"you.Me - 25", "#1.Bob - 30", "#2.Me - 25", "#3.Cid - 20"}));
    EXPECT_TRUE(sameColor(row_->getComponent<ui::Label>()->color, kYellow));
    // Starts at 1 because child 0 is the template, which shows the own row in yellow.
    for (int i = 1; i < list_->childCount(); ++i) {
        EXPECT_TRUE(sameColor(list_->child(i)->getComponentInChildren<ui::Label>()->color, kWhite));
        EXPECT_EQ(list_->child(i)->name(), "txt_list(Clone)");
    }
    EXPECT_EQ(log_.count("Call : Add"), 0);
    EXPECT_EQ(log_.count("Call : Error"), 0);
    EXPECT_TRUE(log_.contains("Me:Score: 25: UUID:" + client().installationId));
}

TEST_F(LeaderboardScreenTest, InTheMatchItPostsTheLastScoreAndThenShowsIt) {
    load(names::scenes::room_game);
    engine_.settings().setString(names::keys::name, "A B&C");
    engine_.settings().setInt(names::keys::score_online, 50);
    panel_->setActive(true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(log_.count("Call : Add"), 1);
    EXPECT_EQ(shownRows(), (Strings{"you.A B&C - 50", "#1.A B&C - 50"}));
    // The post came first, then the top list, then the own row.
    const auto& lines = log_.lines();
    // Position of the first log line equal to the whole text; "BoardMax" inside a longer line does
    // not count.
    const auto at = [&](const std::string& l) {
        return std::find(lines.begin(), lines.end(), l) - lines.begin();
    };
    // The order matters: a list asked for before the post was stored would lack the new score.
    EXPECT_LT(at("Call : Add"), at("BoardMax"));
    EXPECT_LT(at("BoardMax"), at("A B&C:Score: 50: UUID:" + client().installationId));
    // Shown again, it starts a new series (and posts again).
    panel_->setActive(false);
    panel_->setActive(true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(log_.count("Call : Add"), 2);
}

TEST_F(LeaderboardScreenTest, InTheMatchAScoreOfZeroIsNotPosted) {
    load(names::scenes::room_game);
    engine_.settings().setString(names::keys::name, "Ann");
    panel_->setActive(true);
    ASSERT_TRUE(settle());
    // Neither line appears because the client skips a score of zero without running the callback.
    // The series goes on regardless, as the "BoardMax" line shows.
    EXPECT_EQ(log_.count("Call : Add"), 0);
    EXPECT_EQ(log_.count("Call : Error"), 0);
    EXPECT_TRUE(log_.contains("BoardMax"));
    // The board belongs to this test alone and nothing was posted, so neither the own row nor a
    // numbered one shows.
    EXPECT_EQ(shownRows(), Strings{});
}

TEST_F(LeaderboardScreenTest, RefusedRequestsAreAskedAgainEverySecondUntilAccepted) {
    load(names::scenes::room_game);
    seed("Bob", 30, "u-b");
    engine_.settings().setString(names::keys::name, "Ann");
    engine_.settings().setInt(names::keys::score_online, 40);
    // Set by hand with no request behind it, so nothing clears it until the test does.
    LeaderboardClient::busy = true; // another request holds the client
    panel_->setActive(true);
    // 240 frames are four seconds, enough for the first calls to come due, be refused and be
    // scheduled again.
    for (int i = 0; i < 60 * 4; ++i) {
        engine_.runFrame(1.0f / 60.0f);
    }
    EXPECT_TRUE(screen_->isInvoking(names::calls::btnADDScore));
    EXPECT_TRUE(screen_->isInvoking(names::calls::btnGetTOP));
    EXPECT_TRUE(screen_->isInvoking(names::calls::btnGetUUID_Score));
    EXPECT_EQ(log_.count("Call : Add"), 0);
    LeaderboardClient::busy = false;
    ASSERT_TRUE(settle());
    // Several refused tries still end in a single post, because the repetition stops once the
    // client accepts.
    EXPECT_EQ(log_.count("Call : Add"), 1);
    EXPECT_EQ(shownRows(), (Strings{"you.Ann - 40", "#1.Ann - 40", "#2.Bob - 30"}));
}

TEST_F(LeaderboardScreenTest, TenRowsNumberedInTheOrderReceived) {
    load(names::scenes::room_name);
    // Scores rise from 10 to 120, so the best player is posted last and the order shown cannot be
    // the order of posting.
    for (int i = 1; i <= 12; ++i) {
        seed("P" + std::to_string(i), static_cast<float>(i * 10), "u-" + std::to_string(i));
    }
    panel_->setActive(true);
    ASSERT_TRUE(settle());
    Strings expected;
    // The first row is "#1.P12 - 120" and the tenth "#10.P3 - 30"; P2 and P1 fall outside the ten.
    for (int i = 0; i < 10; ++i) {
        expected.push_back("#" + std::to_string(i + 1) + ".P" + std::to_string(12 - i) + " - " +
                           std::to_string((12 - i) * 10));
    }
    EXPECT_EQ(shownRows(), expected); // no own row: this installation has not posted
}

TEST_F(LeaderboardScreenTest, AnEmptyTopListLeavesOnlyTheFirstChildAndAFailureKeepsTheRows) {
    load(names::scenes::room_name);
    seed("Bob", 30, "u-b");
    panel_->setActive(true);
    ASSERT_TRUE(settle());
    ASSERT_EQ(shownRows(), (Strings{"#1.Bob - 30"}));
    // A failed list request logs and changes nothing.
    const std::string nowhere =
        "http://127.0.0.1:" + std::to_string(testing_support::closedPort()) +
        "/leaderboard_game/addscore.php?";
    // Changes the live client, since url_ is read only when the scene is built.
    client().scriptUrl = nowhere;
    log_.clear();
    screen_->requestTopTen();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(log_.contains("Error Get!"));
    EXPECT_EQ(shownRows(), (Strings{"#1.Bob - 30"}));
    // An empty board: every row but the first child goes, and the template stays hidden.
    client().scriptUrl = url_;
    // A fresh game id has no posts, so the request succeeds with an empty list. That clears the
    // rows, unlike the failure above, which kept them.
    client().gameId = uniqueGame();
    screen_->requestTopTen();
    ASSERT_TRUE(settle());
    // Destroyed rows need a frame to leave the list before the children are counted.
    engine_.runFrame(1.0f / 60.0f);
    EXPECT_EQ(list_->childCount(), 1);
    EXPECT_EQ(list_->child(0), row_);
    EXPECT_FALSE(row_->activeSelf());
}

TEST_F(LeaderboardScreenTest, OnlyTheFirstOwnRowShows) {
    // Own-row answers have four fields: rank, name, score and id. The second record shows that
    // rows after the first are ignored.
    CannedHttpServer canned(200, "3\tAnn\t90\tu-1\n8\tBob\t10\tu-2\n");
    url_ = canned.baseUrl() + "/leaderboard_game/addscore.php?";
    load(names::scenes::room_name);
    // Called directly while the panel is still hidden; activeSelf below reads the row's own flag,
    // so the hidden parent does not matter.
    screen_->requestOwnRow();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(row_->activeSelf());
    // The received rank 3 does not appear in the text.
    EXPECT_EQ(row_->getComponent<ui::Label>()->text, "you.Ann - 90");
    EXPECT_TRUE(log_.contains("Ann:Score: 90: UUID:u-1"));
    EXPECT_FALSE(log_.contains("Bob:Score: 10: UUID:u-2"));
}

TEST_F(LeaderboardScreenTest, BoardAllRowsGoOnlyToTheLog) {
    CannedHttpServer canned(200, "Ann\t90\tu-1\nBob\t10\tu-2\n");
    url_ = canned.baseUrl() + "/leaderboard_game/addscore.php?";
    load(names::scenes::room_name);
    screen_->logTopOfMonth();
    // The second request has to wait for the first, or the client would refuse it as busy.
    ASSERT_TRUE(settle());
    screen_->logTopOfWeek();
    ASSERT_TRUE(settle());
    EXPECT_EQ(log_.count("BoardAll"), 2);
    EXPECT_EQ(log_.count("Ann:Score: 90: UUID:u-1"), 2);
    EXPECT_EQ(log_.count("Bob:Score: 10: UUID:u-2"), 2);
    // The template is the sole child, so neither answer added rows to the panel.
    EXPECT_EQ(list_->childCount(), 1);
    EXPECT_FALSE(row_->activeSelf());
    const Strings targets = canned.targets();
    ASSERT_EQ(targets.size(), 2u);
    // The month asks with day=29 and the week with day=6, both for three rows.
    EXPECT_NE(targets[0].find("f=BoardAll&game=" + game_ + "&num=3&day=29"), std::string::npos);
    EXPECT_NE(targets[1].find("f=BoardAll&game=" + game_ + "&num=3&day=6"), std::string::npos);
}

} // namespace
