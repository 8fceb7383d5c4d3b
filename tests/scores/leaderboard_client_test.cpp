// The leaderboard client inside a running engine, against the real arena-server over HTTPS
// (a certificate made for the test), and against stand-ins for a server that answers badly.
#include "scores/leaderboard_client.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/http/http_client.h"
#include "scores_fixture.h"
#include "support/canned_http_server.h"
#include "support/silent_listener.h"

namespace {

using leaderboard::LeaderboardClient;
using scorestest::kSecret;
using scorestest::opensslMd5;
using testing_support::CannedHttpServer;
using testing_support::TempDir;
using Strings = std::vector<std::string>;

// Holds the arguments of one list callback. `called` tells "no answer yet" from "answered with ok
// false", which would otherwise look the same.
struct ListAnswer {
    bool called = false;
    std::string board;
    Strings rank, name, score, uuid;
    bool ok = false;
};

// Stands in for a device that has an id of its own. The client then sends that id as uuid instead
// of its generated installationId.
class FixedIdDevice : public device::Device {
public:
    explicit FixedIdDevice(std::string id) : id_(std::move(id)) {}
    std::string uniqueId() const override { return id_; }

private:
    std::string id_;
};

// Each test gets a fresh engine, but LeaderboardClient::busy is static and so is shared by the
// tests of one process.
class LeaderboardClientTest : public scorestest::ServerSuite {
protected:
    void SetUp() override {
        ServerSuite::SetUp();
        // A flag left set would make the client refuse this test's requests, so the test stops
        // here instead of failing later in a confusing way.
        ASSERT_FALSE(LeaderboardClient::busy) << "a request of another test is still in flight";
        trustServer(engine_);
    }
    // The device a test installs is a local of the test body and is already gone here, so the
    // global pointer to it must be dropped.
    void TearDown() override { device::setCurrent(nullptr); }

    // A client on the test server, with a game id of its own so that each test's boards
    // start empty.
    LeaderboardClient& makeBoard(std::string url = "") {
        engine::Engine::Scope scope(engine_);
        auto* b = engine_.createEntity("LB")->addComponent<LeaderboardClient>();
        // An empty url means the suite's real server; tests that need a scripted answer pass their
        // own address.
        b->scriptUrl = url.empty() ? leaderboardUrl() : url;
        b->sharedSecret = kSecret;
        b->gameId = uniqueGame();
        return *b;
    }

    bool framesUntil(const std::function<bool()>& done) {
        return scorestest::framesUntil(engine_, done);
    }

    // The callback writes through a reference, so the ListAnswer has to live until the request is
    // over. A plain board list has no rank column, so `rank` is left empty.
    LeaderboardClient::BoardCallback into(ListAnswer& a) {
        return [&a](std::string board, Strings name, Strings score, Strings uuid, bool ok) {
            a = {true, board, {}, std::move(name), std::move(score), std::move(uuid), ok};
        };
    }
    LeaderboardClient::UserRankCallback intoRanked(ListAnswer& a) {
        return [&a](std::string board, Strings rank, Strings name, Strings score, Strings uuid,
                    bool ok) {
            a = {true, board, std::move(rank), std::move(name), std::move(score), std::move(uuid),
                 ok};
        };
    }
    // Posts and waits for the answer; the callback's flag.
    bool postAndWait(LeaderboardClient& b, const std::string& name, float score,
                     const std::string& id = "") {
        // Stays empty until the callback runs, so a refused post (false) counts as an answer and
        // ends the wait.
        std::optional<bool> sent;
        // The returned true says that the request was accepted; whether the server took the score
        // comes later, through `ok`.
        EXPECT_TRUE(b.postScore(name, score, id, [&](bool ok) { sent = ok; }));
        EXPECT_TRUE(framesUntil([&] { return sent.has_value(); }));
        return sent.value_or(false);
    }
    ListAnswer topAndWait(LeaderboardClient& b, const std::string& board, int num, int day) {
        ListAnswer a;
        EXPECT_TRUE(b.requestBoard(board, num, day, into(a)));
        EXPECT_TRUE(framesUntil([&] { return a.called; }));
        return a;
    }
    ListAnswer ownAndWait(LeaderboardClient& b, const std::string& board, int day,
                          const std::string& id = "") {
        // An empty id asks for the row of this installation; another id asks for that player's
        // row.
        ListAnswer a;
        EXPECT_TRUE(b.requestUserRank(board, day, id, intoRanked(a)));
        EXPECT_TRUE(framesUntil([&] { return a.called; }));
        return a;
    }

    // Declared before the engine and so destroyed after it: lines logged while the engine shuts
    // down still find the capture in place.
    engine::LogCapture log_;
    engine::Engine engine_;
};

TEST_F(LeaderboardClientTest, MakesItsIdentifierOnceAndReadsItBackAfterwards) {
    // Shared by two engines in turn, the way saved settings outlive one run of the game.
    auto settings = std::make_shared<engine::SettingsStore>();
    std::string first;
    {
        engine::Engine e({.settings = settings});
        engine::Engine::Scope scope(e);
        auto* b = e.createEntity("LB")->addComponent<LeaderboardClient>();
        // The identifier is there as soon as the component has been added, with no frame run. It
        // is copied because the client goes with its engine.
        first = b->installationId;
        EXPECT_EQ(LeaderboardClient::current(), b);
    }
    EXPECT_EQ(log_.count("Set UUID NEW"), 1);
    ASSERT_EQ(first.size(), 36u);
    for (char c : first) {
        EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << first;
    }
    EXPECT_EQ(settings->getString("uuid"), first);
    // Dropping the first run's lines makes the zero count below speak for the second run alone.
    log_.clear();
    {
        engine::Engine e({.settings = settings});
        engine::Engine::Scope scope(e);
        auto* b = e.createEntity("LB")->addComponent<LeaderboardClient>();
        EXPECT_EQ(b->installationId, first);
    }
    EXPECT_TRUE(log_.contains("Read UUID" + first));
    EXPECT_EQ(log_.count("Set UUID NEW"), 0);
}

TEST_F(LeaderboardClientTest, APostReachesTheBoardsUnderTheGeneratedIdentifier) {
    LeaderboardClient& b = makeBoard();
    // With no device set the id reads "n/a". The client does not send that text: the rows below
    // carry installationId.
    ASSERT_EQ(device::current().uniqueId(), "n/a");
    EXPECT_TRUE(postAndWait(b, "A B&C", 120));
    EXPECT_TRUE(postAndWait(b, "Ann", 30, "other-installation"));
    // Highest score first: 120 comes before 30, and whole scores come back without a decimal part.
    const ListAnswer top = topAndWait(b, "BoardMax", 10, 0);
    EXPECT_TRUE(top.ok);
    EXPECT_EQ(top.board, "BoardMax");
    EXPECT_EQ(top.name, (Strings{"A B&C", "Ann"}));
    EXPECT_EQ(top.score, (Strings{"120", "30"}));
    EXPECT_EQ(top.uuid, (Strings{b.installationId, "other-installation"}));
    const ListAnswer own = ownAndWait(b, "BoardUserMax", 0);
    EXPECT_TRUE(own.ok);
    EXPECT_EQ(own.rank, (Strings{"1"}));
    EXPECT_EQ(own.name, (Strings{"A B&C"}));
    EXPECT_EQ(own.uuid, (Strings{b.installationId}));
    // The row of the explicit id: 30 stands below 120, so its rank is 2.
    const ListAnswer theirs = ownAndWait(b, "BoardUserMax", 0, "other-installation");
    EXPECT_EQ(theirs.rank, (Strings{"2"}));
    EXPECT_FALSE(LeaderboardClient::busy);
}

TEST_F(LeaderboardClientTest, TheNameIsEscapedInTheAddressAndHashedAsTyped) {
    // Gives the same answer to each request and keeps the request targets, so the exact text sent
    // can be compared.
    CannedHttpServer canned(200, "ok\n");
    FixedIdDevice phone("dev-1");
    device::setCurrent(&phone);
    LeaderboardClient& b = makeBoard(canned.baseUrl() + "/leaderboard_game/addscore.php?");
    EXPECT_TRUE(postAndWait(b, "A B&C", 120));
    EXPECT_TRUE(postAndWait(b, "Ann", 7, "given-id"));
    const Strings targets = canned.targets();
    ASSERT_EQ(targets.size(), 2u);
    // In the address the space becomes + and & becomes %26, but the hash is taken over the raw
    // text: "A B&C", then "120", the game id, "dev-1" and the secret, with nothing between them.
    // Hashing the escaped name would give another value, and the server would refuse the post.
    EXPECT_EQ(targets[0],
              "/leaderboard_game/addscore.php?f=addscore&name=A+B%26C&score=120&game=" + b.gameId +
                  "&uuid=dev-1&hash=" + opensslMd5("A B&C120" + b.gameId + "dev-1" + kSecret));
    // An id passed by the caller wins over the device's, both in the address and in the hash.
    EXPECT_EQ(targets[1],
              "/leaderboard_game/addscore.php?f=addscore&name=Ann&score=7&game=" + b.gameId +
                  "&uuid=given-id&hash=" + opensslMd5("Ann7" + b.gameId + "given-id" + kSecret));
    // The list requests, byte for byte.
    topAndWait(b, "BoardMax", 10, 0);
    ownAndWait(b, "BoardUserMax", 0);
    const Strings all = canned.targets();
    ASSERT_EQ(all.size(), 4u);
    // List requests carry no hash. Only the targets matter here, since the body "ok" is not a
    // three-field record.
    EXPECT_EQ(all[2],
              "/leaderboard_game/addscore.php?f=BoardMax&game=" + b.gameId + "&num=10&day=0");
    EXPECT_EQ(all[3], "/leaderboard_game/addscore.php?f=BoardUserMax&game=" + b.gameId +
                          "&uuid=dev-1&day=0");
}

TEST_F(LeaderboardClientTest, AScoreNotAboveZeroSendsNothing) {
    CannedHttpServer canned(200, "ok\n");
    LeaderboardClient& b = makeBoard(canned.baseUrl() + "/leaderboard_game/addscore.php?");
    int calls = 0;
    // NaN compares false with everything, so a check written as "score <= 0" would let it through;
    // the rule is that a score must be above 0 to be sent.
    for (float score : {0.0f, -5.0f, std::nanf("")}) {
        // The call returns true although nothing is sent, and the callback never runs, so a caller
        // must not wait for it after such a score.
        EXPECT_TRUE(b.postScore("Ann", score, "", [&](bool) { ++calls; })) << score;
        EXPECT_FALSE(LeaderboardClient::busy);
    }
    // A frame gives a request started by mistake the chance to go out.
    engine_.runFrame(1.0f / 60.0f);
    // A real request afterwards is the first thing the server sees.
    EXPECT_TRUE(postAndWait(b, "Ann", 1));
    EXPECT_EQ(calls, 0);
    // One target for four calls to postScore: the three skipped scores left no trace at the
    // server.
    EXPECT_EQ(canned.targets().size(), 1u);
}

TEST_F(LeaderboardClientTest, OneRequestAtATime) {
    LeaderboardClient& b = makeBoard();
    ListAnswer first;
    // The flag is set within the call itself, before any frame runs, so a second call in the same
    // frame is already refused.
    ASSERT_TRUE(b.requestBoard("BoardMax", 10, 0, into(first)));
    EXPECT_TRUE(LeaderboardClient::busy);
    int refusedCalls = 0;
    // A refusal is reported by the return value alone; the callback is dropped, which refusedCalls
    // checks at the end. The `auto...` parameters let one lambda shape fit both list callbacks.
    EXPECT_FALSE(b.requestBoard("BoardMax", 10, 0, [&](auto...) { ++refusedCalls; }));
    EXPECT_FALSE(b.requestUserRank("BoardUserMax", 0, "", [&](auto...) { ++refusedCalls; }));
    EXPECT_FALSE(b.postScore("Ann", 10, "", [&](bool) { ++refusedCalls; }));
    // A score not above 0 is not a request: it is skipped even while busy.
    EXPECT_TRUE(b.postScore("Ann", 0, "", [&](bool) { ++refusedCalls; }));
    // The callback runs with the flag already clear, so it may start the next request.
    bool chained = false;
    ListAnswer second;
    ListAnswer viaCallback;
    ASSERT_TRUE(framesUntil([&] { return first.called; }));
    EXPECT_FALSE(LeaderboardClient::busy);
    chained = b.requestBoard("BoardAll", 3, 29, into(second));
    EXPECT_TRUE(chained);
    ASSERT_TRUE(framesUntil([&] { return second.called; }));
    // Here the next request starts inside the callback itself. It would be refused if the client
    // cleared the flag only after the callback returned. The board name is handed back, so
    // "BoardMax" leads to "BoardUserMax".
    ASSERT_TRUE(
        b.requestBoard("BoardMax", 1, 0, [&](std::string board, Strings, Strings, Strings, bool) {
            viaCallback.called = true;
            viaCallback.ok = b.requestUserRank(board == "BoardMax" ? "BoardUserMax" : board, 0, "",
                                               intoRanked(second));
        }));
    ASSERT_TRUE(framesUntil([&] { return viaCallback.called; }));
    EXPECT_TRUE(viaCallback.ok);
    // The chained request writes into `second` through a reference, so it must finish before the
    // locals go.
    ASSERT_TRUE(framesUntil([&] { return !LeaderboardClient::busy; }));
    EXPECT_EQ(refusedCalls, 0);
}

TEST_F(LeaderboardClientTest, FailuresReachTheCallerAsFalseWithEmptyLists) {
    // Nothing listening, an unknown board (400), a wrong secret (403).
    LeaderboardClient& nowhere =
        makeBoard("http://127.0.0.1:" + std::to_string(testing_support::closedPort()) +
                  "/leaderboard_game/addscore.php?");
    EXPECT_FALSE(postAndWait(nowhere, "Ann", 10));
    // The failed post has logged too; clearing makes "error!" below belong to the list request.
    log_.clear();
    ListAnswer a = topAndWait(nowhere, "BoardMax", 10, 0);
    EXPECT_TRUE(a.called);
    EXPECT_FALSE(a.ok);
    // The board name reaches the callback even when the request failed, so a caller can tell which
    // list is missing.
    EXPECT_EQ(a.board, "BoardMax");
    EXPECT_TRUE(a.name.empty() && a.score.empty() && a.uuid.empty());
    EXPECT_TRUE(log_.contains("error!"));
    ListAnswer r = ownAndWait(nowhere, "BoardUserMax", 0);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.rank.empty() && r.name.empty());
    engine_.destroy(&nowhere.entity());

    LeaderboardClient& real = makeBoard();
    EXPECT_FALSE(topAndWait(real, "NoSuchBoard", 10, 0).ok);
    real.sharedSecret = "bad";
    EXPECT_FALSE(postAndWait(real, "Ann", 10));
    real.sharedSecret = kSecret;
    // The list is read with the right secret and is empty: the post with the bad hash was refused
    // and stored nothing.
    EXPECT_TRUE(topAndWait(real, "BoardAll", 10, 0).name.empty());
    EXPECT_FALSE(LeaderboardClient::busy);
}

TEST_F(LeaderboardClientTest, AnswersTheServerNeverGivesAreReadSafely) {
    struct Case {
        // Labels a failed check and also selects the cases with extra checks in the loop.
        const char* what;
        int status;
        const char* body;
        bool ok;
        Strings names;
    };
    // Blank lines are skipped and an empty body is a valid empty list. One short record rejects
    // the whole answer, so the good "a" row before it is dropped too. A 500 fails even though its
    // body would parse.
    const Case cases[] = {
        {"CR LF lines", 200, "a\tb\tc\r\nd\te\tf\r\n", true, {"a", "d"}},
        {"blank lines", 200, "\n\na\tb\tc\n\n", true, {"a"}},
        {"empty", 200, "", true, {}},
        {"a trailing incomplete record", 200, "a\tb\tc\nd\te\n", false, {}},
        {"an error page with a body", 500, "a\tb\tc\n", false, {}},
    };
    for (const Case& c : cases) {
        CannedHttpServer canned(c.status, c.body);
        LeaderboardClient& b = makeBoard(canned.baseUrl() + "/leaderboard_game/addscore.php?");
        log_.clear();
        const ListAnswer a = topAndWait(b, "BoardMax", 10, 0);
        EXPECT_EQ(a.ok, c.ok) << c.what;
        EXPECT_EQ(a.name, c.names) << c.what;
        // Callers walk the lists by one index, so they must have equal lengths, on failure as
        // well.
        EXPECT_EQ(a.name.size(), a.score.size()) << c.what;
        EXPECT_EQ(a.name.size(), a.uuid.size()) << c.what;
        if (std::string(c.what) == "CR LF lines") {
            // Lines are split at LF alone, so the CR stays on the last field: "c\r", while the
            // names in the first field are not touched.
            EXPECT_EQ(a.uuid, (Strings{"c\r", "f\r"}));
        }
        if (std::string(c.what) == "a trailing incomplete record") {
            int lines = 0;
            for (const std::string& l : log_.lines()) {
                lines += l.find("incomplete record") != std::string::npos;
            }
            // One bad record gives one log line.
            EXPECT_EQ(lines, 1);
        }
        EXPECT_FALSE(LeaderboardClient::busy) << c.what;
        // The next case makes its own client, so this one is destroyed and a frame run before the
        // canned server goes out of scope.
        engine_.destroy(&b.entity());
        engine_.runFrame(1.0f / 60.0f);
    }
}

TEST_F(LeaderboardClientTest, AClientDestroyedMidRequestLeavesTheFlagClear) {
    // Gives no answer, so the request is still open when its client is destroyed.
    testing_support::SilentListener hung;
    LeaderboardClient& b = makeBoard("http://127.0.0.1:" + std::to_string(hung.port()) +
                                     "/leaderboard_game/addscore.php?");
    int calls = 0;
    ASSERT_TRUE(b.requestBoard("BoardMax", 10, 0, [&](auto...) { ++calls; }));
    engine_.runFrame(1.0f / 60.0f);
    EXPECT_TRUE(LeaderboardClient::busy);
    engine_.destroy(&b.entity());
    engine_.runFrame(1.0f / 60.0f);
    // The flag is static and the client that set it is gone. If destruction did not clear it,
    // later clients would be refused for the rest of the process.
    EXPECT_FALSE(LeaderboardClient::busy);
    // The next screen's client is served at once.
    LeaderboardClient& next = makeBoard();
    EXPECT_TRUE(topAndWait(next, "BoardMax", 10, 0).ok);
    // Checked after the frames of another full request, so a late callback from the destroyed
    // client would have shown up by now.
    EXPECT_EQ(calls, 0);
}

TEST_F(LeaderboardClientTest, TheSecretIsNeverLogged) {
    LeaderboardClient& b = makeBoard();
    postAndWait(b, "Ann", 10);
    topAndWait(b, "BoardMax", 10, 0);
    ownAndWait(b, "BoardUserMax", 0);
    // The refused post covers the failure path as well, where an error message could easily quote
    // the address or the hash input.
    b.sharedSecret = "bad";
    postAndWait(b, "Ann", 10);
    for (const std::string& l : log_.lines()) {
        EXPECT_EQ(l.find(kSecret), std::string::npos) << l;
    }
}

} // namespace
