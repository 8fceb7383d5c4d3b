// The leaderboard client inside a running engine, against the real arena-server over HTTPS
// (a certificate made for the test), and against stand-ins for a server that answers badly.
#include "scores/lb_manager_board.h"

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

using Board_Game::LB_ManagerBoard;
using scorestest::kSecret;
using scorestest::opensslMd5;
using testing_support::CannedHttpServer;
using testing_support::TempDir;
using Strings = std::vector<std::string>;

// Collects what one list callback delivered. `called` tells an answer that failed from one that
// has not come yet, and `rank` stays empty for getScore, whose callback carries no ranks.
struct ListAnswer {
    bool called = false;
    std::string board;
    Strings rank, name, score, uuid;
    bool ok = false;
};

// Replaces the platform's device identifier with a known one, so that a test can spell out the
// expected uuid and hash of a request in advance.
class FixedIdDevice : public device::Device {
public:
    explicit FixedIdDevice(std::string id) : id_(std::move(id)) {}
    std::string uniqueId() const override { return id_; }

private:
    std::string id_;
};

class LeaderboardClientTest : public scorestest::ServerSuite {
protected:
    void SetUp() override {
        ServerSuite::SetUp();
        // onLoad is static, so it outlives the engine and client of the test that set it. Left
        // true, it would make the first request here be refused, and the failure would point at
        // the wrong test.
        ASSERT_FALSE(LB_ManagerBoard::onLoad) << "a request of another test is still in flight";
        trustServer(engine_);
    }
    // The current device is set for the whole process, so it is reset here to keep one test's
    // identifier out of the next test's posts.
    void TearDown() override { device::setCurrent(nullptr); }

    // A client on the test server, with a game id of its own so that each test's boards
    // start empty.
    LB_ManagerBoard& makeBoard(std::string url = "") {
        engine::Engine::Scope scope(engine_);
        auto* b = engine_.createEntity("LB")->addComponent<LB_ManagerBoard>();
        // An empty url means the real arena-server; tests that need a canned, silent or closed
        // endpoint pass its address instead.
        b->AddScoreURL = url.empty() ? leaderboardUrl() : url;
        b->privateKey = kSecret;
        b->iGameID = uniqueGame();
        return *b;
    }

    bool framesUntil(const std::function<bool()>& done) {
        return scorestest::framesUntil(engine_, done);
    }

    // The callback writes through a reference, so the ListAnswer has to stay alive until the
    // request is answered.
    LB_ManagerBoard::Board_dataDelegateGetBoard into(ListAnswer& a) {
        return [&a](std::string board, Strings name, Strings score, Strings uuid, bool ok) {
            a = {true, board, {}, std::move(name), std::move(score), std::move(uuid), ok};
        };
    }
    // Same as into(), including the lifetime rule, for the callback that also brings the ranks.
    LB_ManagerBoard::Board_dataDelegateGetBoardUserRank intoRanked(ListAnswer& a) {
        return [&a](std::string board, Strings rank, Strings name, Strings score, Strings uuid,
                    bool ok) {
            a = {true, board, std::move(rank), std::move(name), std::move(score), std::move(uuid),
                 ok};
        };
    }
    // Posts and waits for the answer; the callback's flag.
    bool postAndWait(LB_ManagerBoard& b, const std::string& name, float score,
                     const std::string& id = "") {
        // The optional keeps "no answer yet" apart from "answered false", so the wait also ends on
        // a failed post. If the wait times out, EXPECT_TRUE records it and the result is false.
        std::optional<bool> sent;
        EXPECT_TRUE(b.addScore(name, score, id, [&](bool ok) { sent = ok; }));
        EXPECT_TRUE(framesUntil([&] { return sent.has_value(); }));
        return sent.value_or(false);
    }
    ListAnswer topAndWait(LB_ManagerBoard& b, const std::string& board, int num, int day) {
        ListAnswer a;
        // The return value says only that the request was accepted; the lists arrive through the
        // callback while later frames run.
        EXPECT_TRUE(b.getScore(board, num, day, into(a)));
        EXPECT_TRUE(framesUntil([&] { return a.called; }));
        return a;
    }
    // An empty id asks for the client's own row: the device identifier if there is one, otherwise
    // the generated one.
    ListAnswer ownAndWait(LB_ManagerBoard& b, const std::string& board, int day,
                          const std::string& id = "") {
        ListAnswer a;
        EXPECT_TRUE(b.getUUID_Score(board, day, id, intoRanked(a)));
        EXPECT_TRUE(framesUntil([&] { return a.called; }));
        return a;
    }

    // Declared before engine_, so the capture is already running while the engine is built and
    // still running while it is torn down.
    engine::LogCapture log_;
    engine::Engine engine_;
};

// Two engines run one after the other on the same settings store, as two launches of the game
// would: the first makes and stores the identifier, the second has to find it there.
TEST_F(LeaderboardClientTest, MakesItsIdentifierOnceAndReadsItBackAfterwards) {
    auto settings = std::make_shared<engine::SettingsStore>();
    std::string first;
    {
        engine::Engine e({.settings = settings});
        engine::Engine::Scope scope(e);
        auto* b = e.createEntity("LB")->addComponent<LB_ManagerBoard>();
        first = b->gen_uuid;
        EXPECT_EQ(LB_ManagerBoard::In(), b);
    }
    EXPECT_EQ(log_.count("Set UUID NEW"), 1);
    // 36 characters is the text form of a UUID: 32 hex digits and 4 hyphens. The loop below also
    // rules out upper-case digits.
    ASSERT_EQ(first.size(), 36u);
    for (char c : first) {
        EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << first;
    }
    EXPECT_EQ(settings->getString("uuid"), first);
    // Cleared so that the checks below see only what the second engine logs.
    log_.clear();
    {
        engine::Engine e({.settings = settings});
        engine::Engine::Scope scope(e);
        auto* b = e.createEntity("LB")->addComponent<LB_ManagerBoard>();
        EXPECT_EQ(b->gen_uuid, first);
    }
    EXPECT_TRUE(log_.contains("Read UUID" + first));
    EXPECT_EQ(log_.count("Set UUID NEW"), 0);
}

TEST_F(LeaderboardClientTest, APostReachesTheBoardsUnderTheGeneratedIdentifier) {
    LB_ManagerBoard& b = makeBoard();
    // The generated identifier is used only when the device has none to offer, which "n/a" stands
    // for. With a real device id the uuid checks below would fail.
    ASSERT_EQ(device::current().uniqueId(), "n/a");
    EXPECT_TRUE(postAndWait(b, "A B&C", 120));
    EXPECT_TRUE(postAndWait(b, "Ann", 30, "other-installation"));
    const ListAnswer top = topAndWait(b, "BoardMax", 10, 0);
    EXPECT_TRUE(top.ok);
    EXPECT_EQ(top.board, "BoardMax");
    // Ordered by score, highest first: 120 comes before 30, although the names come back unescaped
    // and in full either way.
    EXPECT_EQ(top.name, (Strings{"A B&C", "Ann"}));
    EXPECT_EQ(top.score, (Strings{"120", "30"}));
    EXPECT_EQ(top.uuid, (Strings{b.gen_uuid, "other-installation"}));
    const ListAnswer own = ownAndWait(b, "BoardUserMax", 0);
    EXPECT_TRUE(own.ok);
    EXPECT_EQ(own.rank, (Strings{"1"}));
    EXPECT_EQ(own.name, (Strings{"A B&C"}));
    EXPECT_EQ(own.uuid, (Strings{b.gen_uuid}));
    // An explicit id looks up another installation's row. Its 30 points are behind the 120 of this
    // client, hence rank 2.
    const ListAnswer theirs = ownAndWait(b, "BoardUserMax", 0, "other-installation");
    EXPECT_EQ(theirs.rank, (Strings{"2"}));
    EXPECT_FALSE(LB_ManagerBoard::onLoad);
}

// The canned server records the address of each request, which lets the exact text be compared.
// The hash is rebuilt here with OpenSSL, independently of the client's own MD5.
TEST_F(LeaderboardClientTest, TheNameIsEscapedInTheAddressAndHashedAsTyped) {
    CannedHttpServer canned(200, "ok\n");
    FixedIdDevice phone("dev-1");
    device::setCurrent(&phone);
    LB_ManagerBoard& b = makeBoard(canned.baseUrl() + "/leaderboard_game/addscore.php?");
    EXPECT_TRUE(postAndWait(b, "A B&C", 120));
    EXPECT_TRUE(postAndWait(b, "Ann", 7, "given-id"));
    const Strings targets = canned.targets();
    ASSERT_EQ(targets.size(), 2u);
    // In the address the space becomes + and & becomes %26, but the hash covers the raw name
    // followed by score, game, uuid and secret, as in "A B&C120...". Hashing the escaped form
    // would not match what is expected here.
    EXPECT_EQ(targets[0],
              "/leaderboard_game/addscore.php?f=addscore&name=A+B%26C&score=120&game=" + b.iGameID +
                  "&uuid=dev-1&hash=" + opensslMd5("A B&C120" + b.iGameID + "dev-1" + kSecret));
    // An id given by the caller takes the place of the device's "dev-1", in the address and in the
    // hash alike.
    EXPECT_EQ(targets[1],
              "/leaderboard_game/addscore.php?f=addscore&name=Ann&score=7&game=" + b.iGameID +
                  "&uuid=given-id&hash=" + opensslMd5("Ann7" + b.iGameID + "given-id" + kSecret));
    // The list requests, byte for byte.
    topAndWait(b, "BoardMax", 10, 0);
    // The canned body holds no list record, so both answers are ignored and only the addresses
    // count. The own-row request takes its uuid from the device, as the post did.
    ownAndWait(b, "BoardUserMax", 0);
    const Strings all = canned.targets();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[2],
              "/leaderboard_game/addscore.php?f=BoardMax&game=" + b.iGameID + "&num=10&day=0");
    EXPECT_EQ(all[3], "/leaderboard_game/addscore.php?f=BoardUserMax&game=" + b.iGameID +
                          "&uuid=dev-1&day=0");
}

// A skipped score is reported as true, because nothing went wrong, yet it neither sets onLoad nor
// runs the callback. A caller waiting for the callback would wait forever.
TEST_F(LeaderboardClientTest, AScoreNotAboveZeroSendsNothing) {
    CannedHttpServer canned(200, "ok\n");
    LB_ManagerBoard& b = makeBoard(canned.baseUrl() + "/leaderboard_game/addscore.php?");
    int calls = 0;
    // NaN compares false with everything, so a check for score <= 0 would let it through; only
    // "not above 0" stops all three values.
    for (float score : {0.0f, -5.0f, std::nanf("")}) {
        EXPECT_TRUE(b.addScore("Ann", score, "", [&](bool) { ++calls; })) << score;
        EXPECT_FALSE(LB_ManagerBoard::onLoad);
    }
    // Gives a request that was queued by mistake a frame in which to go out, so that it would show
    // up in the count below.
    engine_.runFrame(1.0f / 60.0f);
    // A real request afterwards is the first thing the server sees.
    EXPECT_TRUE(postAndWait(b, "Ann", 1));
    EXPECT_EQ(calls, 0);
    // One address in total: the post of score 1, with none from the three skipped scores.
    EXPECT_EQ(canned.targets().size(), 1u);
}

TEST_F(LeaderboardClientTest, OneRequestAtATime) {
    LB_ManagerBoard& b = makeBoard();
    ListAnswer first;
    ASSERT_TRUE(b.getScore("BoardMax", 10, 0, into(first)));
    EXPECT_TRUE(LB_ManagerBoard::onLoad);
    int refusedCalls = 0;
    // A refused call returns false at once and drops its callback; nothing is queued for later.
    EXPECT_FALSE(b.getScore("BoardMax", 10, 0, [&](auto...) { ++refusedCalls; }));
    EXPECT_FALSE(b.getUUID_Score("BoardUserMax", 0, "", [&](auto...) { ++refusedCalls; }));
    EXPECT_FALSE(b.addScore("Ann", 10, "", [&](bool) { ++refusedCalls; }));
    // A score not above 0 is not a request: it is skipped even while busy.
    EXPECT_TRUE(b.addScore("Ann", 0, "", [&](bool) { ++refusedCalls; }));
    // The callback runs with the flag already clear, so it may start the next request.
    bool chained = false;
    ListAnswer second;
    ListAnswer viaCallback;
    ASSERT_TRUE(framesUntil([&] { return first.called; }));
    EXPECT_FALSE(LB_ManagerBoard::onLoad);
    chained = b.getScore("BoardAll", 3, 29, into(second));
    EXPECT_TRUE(chained);
    ASSERT_TRUE(framesUntil([&] { return second.called; }));
    ASSERT_TRUE(
        b.getScore("BoardMax", 1, 0, [&](std::string board, Strings, Strings, Strings, bool) {
            viaCallback.called = true;
            // `ok` holds here whether the nested call was accepted, not the outcome of an answer.
            // It is true only if onLoad was cleared before this callback ran.
            viaCallback.ok = b.getUUID_Score(board == "BoardMax" ? "BoardUserMax" : board, 0, "",
                                             intoRanked(second));
        }));
    ASSERT_TRUE(framesUntil([&] { return viaCallback.called; }));
    EXPECT_TRUE(viaCallback.ok);
    // The nested request is still in flight when viaCallback.called turns true. Waiting for the
    // flag lets it finish while `second`, which its callback writes to, still exists.
    ASSERT_TRUE(framesUntil([&] { return !LB_ManagerBoard::onLoad; }));
    EXPECT_EQ(refusedCalls, 0);
}

TEST_F(LeaderboardClientTest, FailuresReachTheCallerAsFalseWithEmptyLists) {
    // Nothing listening, an unknown board (400), a wrong secret (403).
    LB_ManagerBoard& nowhere =
        makeBoard("http://127.0.0.1:" + std::to_string(testing_support::closedPort()) +
                  "/leaderboard_game/addscore.php?");
    EXPECT_FALSE(postAndWait(nowhere, "Ann", 10));
    // Drops the messages of the failed post, so that "error!" below has to come from the list
    // request.
    log_.clear();
    ListAnswer a = topAndWait(nowhere, "BoardMax", 10, 0);
    EXPECT_TRUE(a.called);
    EXPECT_FALSE(a.ok);
    // The board name is passed on even in a failure, so a caller can tell which list did not
    // arrive.
    EXPECT_EQ(a.board, "BoardMax");
    EXPECT_TRUE(a.name.empty() && a.score.empty() && a.uuid.empty());
    EXPECT_TRUE(log_.contains("error!"));
    ListAnswer r = ownAndWait(nowhere, "BoardUserMax", 0);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.rank.empty() && r.name.empty());
    engine_.destroy(&nowhere.entity());

    LB_ManagerBoard& real = makeBoard();
    EXPECT_FALSE(topAndWait(real, "NoSuchBoard", 10, 0).ok);
    // With another secret the hash no longer matches the one the server works out, so the post is
    // refused.
    real.privateKey = "bad";
    EXPECT_FALSE(postAndWait(real, "Ann", 10));
    real.privateKey = kSecret;
    // The refused post must not have stored a row: this game's board is still empty.
    EXPECT_TRUE(topAndWait(real, "BoardAll", 10, 0).name.empty());
    EXPECT_FALSE(LB_ManagerBoard::onLoad);
}

TEST_F(LeaderboardClientTest, AnswersTheServerNeverGivesAreReadSafely) {
    // `what` labels failure messages and also picks the cases that get the extra checks further
    // down.
    struct Case {
        const char* what;
        int status;
        const char* body;
        bool ok;
        Strings names;
    };
    // A record is one line of three tab-separated fields: name, score, uuid. Blank lines are
    // skipped and an empty body is a valid empty list, but one short record voids the whole
    // answer: "a\tb\tc\nd\te\n" yields no names, not even "a". A 500 status discards a body that
    // would parse.
    const Case cases[] = {
        {"CR LF lines", 200, "a\tb\tc\r\nd\te\tf\r\n", true, {"a", "d"}},
        {"blank lines", 200, "\n\na\tb\tc\n\n", true, {"a"}},
        {"empty", 200, "", true, {}},
        {"a trailing incomplete record", 200, "a\tb\tc\nd\te\n", false, {}},
        {"an error page with a body", 500, "a\tb\tc\n", false, {}},
    };
    for (const Case& c : cases) {
        CannedHttpServer canned(c.status, c.body);
        LB_ManagerBoard& b = makeBoard(canned.baseUrl() + "/leaderboard_game/addscore.php?");
        log_.clear();
        const ListAnswer a = topAndWait(b, "BoardMax", 10, 0);
        EXPECT_EQ(a.ok, c.ok) << c.what;
        EXPECT_EQ(a.name, c.names) << c.what;
        // Callers read the lists side by side by index, so their lengths have to agree, in
        // failures too.
        EXPECT_EQ(a.name.size(), a.score.size()) << c.what;
        EXPECT_EQ(a.name.size(), a.uuid.size()) << c.what;
        if (std::string(c.what) == "CR LF lines") {
            // Lines are split at LF alone, so the CR stays at the end of the last field, the uuid;
            // name and score are unaffected.
            EXPECT_EQ(a.uuid, (Strings{"c\r", "f\r"}));
        }
        if (std::string(c.what) == "a trailing incomplete record") {
            int lines = 0;
            for (const std::string& l : log_.lines()) {
                // The comparison adds 1 for each matching line, so the check below demands exactly
                // one message.
                lines += l.find("incomplete record") != std::string::npos;
            }
            EXPECT_EQ(lines, 1);
        }
        EXPECT_FALSE(LB_ManagerBoard::onLoad) << c.what;
        engine_.destroy(&b.entity());
        engine_.runFrame(1.0f / 60.0f);
    }
}

// As onLoad is shared by all clients, one that dies with its request open has to clear it, or
// later clients would be refused for the rest of the process.
TEST_F(LeaderboardClientTest, AClientDestroyedMidRequestLeavesTheFlagClear) {
    testing_support::SilentListener hung;
    LB_ManagerBoard& b = makeBoard("http://127.0.0.1:" + std::to_string(hung.port()) +
                                   "/leaderboard_game/addscore.php?");
    int calls = 0;
    ASSERT_TRUE(b.getScore("BoardMax", 10, 0, [&](auto...) { ++calls; }));
    engine_.runFrame(1.0f / 60.0f);
    // The listener has sent nothing, so the request is still open at the moment its client is
    // destroyed.
    EXPECT_TRUE(LB_ManagerBoard::onLoad);
    engine_.destroy(&b.entity());
    engine_.runFrame(1.0f / 60.0f);
    EXPECT_FALSE(LB_ManagerBoard::onLoad);
    // The next screen's client is served at once.
    LB_ManagerBoard& next = makeBoard();
    EXPECT_TRUE(topAndWait(next, "BoardMax", 10, 0).ok);
    // Checked last, after the next client's whole request, so that a late callback from the
    // destroyed client would be counted as well.
    EXPECT_EQ(calls, 0);
}

TEST_F(LeaderboardClientTest, TheSecretIsNeverLogged) {
    LB_ManagerBoard& b = makeBoard();
    postAndWait(b, "Ann", 10);
    topAndWait(b, "BoardMax", 10, 0);
    ownAndWait(b, "BoardUserMax", 0);
    // A refused post takes the failure path, which logs other lines than the successful requests
    // above.
    b.privateKey = "bad";
    postAndWait(b, "Ann", 10);
    for (const std::string& l : log_.lines()) {
        EXPECT_EQ(l.find(kSecret), std::string::npos) << l;
    }
}

} // namespace
