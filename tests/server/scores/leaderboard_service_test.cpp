// The score service through the router, on SQLite and on a throwaway PostgreSQL cluster.
#include "server/scores/leaderboard_service.h"

#include <gtest/gtest.h>
#include <memory>

#include "server/http/router.h"
#include "server/scores/postgres_connection.h"
#include "server/scores/sqlite_connection.h"
#include "support/child_process.h"
#include "support/openssl_md5.h"
#include "support/postgres_cluster.h"

namespace {

using namespace server;
using testing_support::opensslMd5;
using testing_support::PostgresCluster;
using testing_support::TempDir;

// Picks the storage in SetUp. Each TEST_P below runs once per value, so its expectations must hold
// on both databases.
enum class Backend { Sqlite, Postgres };

// Goes into the service's definition and, by default, into the hashes that post() makes, so the
// two sides agree.
const char* const kSecret = "t3s";
// A fixed clock reading in Unix seconds. It keeps day windows independent of when the tests run.
const std::int64_t kNow = 1'700'000'000;
const std::int64_t kDay = 86400;

// Form encoding: a space as "+", anything but letters, digits and -._~ as %hh.
std::string escape(const std::string& text) {
    std::string out;
    char three[4];
    // Unsigned, because isalnum is undefined for negative values and a byte such as 0xC3 must
    // print as C3, without sign extension.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            // "%%" gives the percent sign itself, then come two upper-case digits: "&" becomes
            // "%26". With the NUL that fills all four bytes.
            std::snprintf(three, sizeof three, "%%%02X", c);
            out += three;
        }
    }
    return out;
}

class LeaderboardServiceTest : public testing::TestWithParam<Backend> {
protected:
    // The cluster is static and outlives the single fixtures, so it is released once, after the
    // suite's last test.
    static void TearDownTestSuite() { cluster_.reset(); }

    void SetUp() override {
        std::string error;
        ScoreStore::Connect connect;
        if (GetParam() == Backend::Sqlite) {
            const std::string file = dir_.path() + "/scores.sqlite3";
            connect = [file](bool reader, std::string& why) -> std::unique_ptr<SqlConnection> {
                return SqliteConnection::open(file, why, reader);
            };
        } else {
            if (!cluster_) {
                cluster_ = std::make_unique<PostgresCluster>();
                clusterUp_ = cluster_->start();
            }
            if (!clusterUp_) {
                GTEST_SKIP() << "no PostgreSQL cluster: " << cluster_->why();
            }
            auto fresh = PostgresConnection::open(cluster_->conninfo(), error);
            ASSERT_TRUE(fresh) << error;
            ASSERT_TRUE(fresh->execute(
                "DROP TABLE IF EXISTS posts, best, saves, post_bands, best_bands, store_version, "
                "window_steps, step_bands"));
            connect = [](bool, std::string& why) -> std::unique_ptr<SqlConnection> {
                return PostgresConnection::open(cluster_->conninfo(), why);
            };
        }
        store_ = ScoreStore::open(connect, ScoreStoreDef{.readers = 2}, error);
        ASSERT_TRUE(store_) << error;
        service_ = std::make_unique<LeaderboardService>(
            *store_, LeaderboardDef{.secret = kSecret, .now = [this] { return now_; }});
        service_->addRoutes(router_);
    }

    HttpResponse get(const std::string& path, const std::string& query) {
        return router_.handle({"GET", path, query, "127.0.0.1"});
    }
    HttpResponse board(const std::string& query) {
        return get(LeaderboardService::kLeaderboardPath, query);
    }
    HttpResponse post(const std::string& name, const std::string& score, const std::string& uuid,
                      const std::string& secret = kSecret) {
        const std::string game = "tobraio";
        return board("f=addscore&name=" + escape(name) + "&score=" + score + "&game=" + game +
                     "&uuid=" + uuid + "&hash=" + opensslMd5(name + score + game + uuid + secret));
    }
    std::string top(const std::string& boardName, int num, int day) {
        const HttpResponse r = board("f=" + boardName + "&game=tobraio&num=" + std::to_string(num) +
                                     "&day=" + std::to_string(day));
        EXPECT_EQ(r.status, 200) << r.body;
        return r.body;
    }
    std::string own(const std::string& boardName, const std::string& uuid, int day) {
        const HttpResponse r =
            board("f=" + boardName + "&game=tobraio&uuid=" + uuid + "&day=" + std::to_string(day));
        EXPECT_EQ(r.status, 200) << r.body;
        return r.body;
    }
    std::int64_t posts() { return store_->postCount().value_or(-1); }

    static inline std::unique_ptr<PostgresCluster> cluster_;
    static inline bool clusterUp_ = false;
    // Members are destroyed in reverse order: the service goes before the store it uses, and the
    // store before the folder holding its SQLite file.
    TempDir dir_;
    std::unique_ptr<ScoreStore> store_;
    // Some tests send dozens of requests in a row from one address, and none of them may be turned
    // away for its rate.
    Router router_{RouterDef{.rateLimit = {.perSecond = 0}}};
    std::unique_ptr<LeaderboardService> service_;
    std::int64_t now_ = kNow;
};

TEST_P(LeaderboardServiceTest, APostShowsOnTheBoardsWithItsNameAsGiven) {
    EXPECT_EQ(post("A B&C", "120", "u-1").status, 200);
    EXPECT_EQ(top("BoardMax", 10, 0), "A B&C\t120\tu-1\n");
    EXPECT_EQ(top("BoardAll", 10, 0), "A B&C\t120\tu-1\n");
    EXPECT_EQ(own("BoardUserMax", "u-1", 0), "1\tA B&C\t120\tu-1\n");
    // Names are data: markup and non-ASCII text come back byte for byte (within the twelve
    // characters of a player's name).
    EXPECT_EQ(post("<b>x</b>", "5", "u-2").status, 200);
    EXPECT_EQ(post("\xC3\xA9t\xC3\xA9", "6", "u-3").status, 200);
    EXPECT_EQ(top("BoardMax", 10, 0), "A B&C\t120\tu-1\n\xC3\xA9t\xC3\xA9\t6\tu-3\n"
                                      "<b>x</b>\t5\tu-2\n");
}

TEST_P(LeaderboardServiceTest, AWrongHashIsRefusedAndStoredNowhere) {
    EXPECT_EQ(post("Ann", "50", "u-1", "bad").status, 403);
    // The hash covers the name as typed: a post whose name was changed on the way fails too.
    const std::string hash = opensslMd5(std::string("Ann") + "50" + "tobraio" + "u-1" + kSecret);
    EXPECT_EQ(board("f=addscore&name=Anne&score=50&game=tobraio&uuid=u-1&hash=" + hash).status,
              403);
    EXPECT_EQ(board("f=addscore&name=Ann&score=51&game=tobraio&uuid=u-1&hash=" + hash).status, 403);
    EXPECT_EQ(posts(), 0);
    EXPECT_EQ(top("BoardAll", 10, 0), "");
    EXPECT_EQ(board("f=addscore&name=Ann&score=50&game=tobraio&uuid=u-1&hash=" + hash).status, 200);
    EXPECT_EQ(posts(), 1);
}

TEST_P(LeaderboardServiceTest, MalformedOrMissingParametersGet400AndChangeNothing) {
    const std::string okHash = opensslMd5(std::string("Ann") + "50" + "tobraio" + "u-1" + kSecret);
    const std::string valid = "f=addscore&name=Ann&score=50&game=tobraio&uuid=u-1&hash=" + okHash;
    const char* const queries[] = {
        "",
        "f=",
        "f=nothing&game=tobraio&num=1&day=0",
        "f=addscore&score=50&game=tobraio&uuid=u-1&hash=0",
        "f=addscore&name=Ann&game=tobraio&uuid=u-1&hash=0",
        "f=addscore&name=Ann&score=50&uuid=u-1&hash=0",
        "f=addscore&name=Ann&score=50&game=tobraio&hash=0",
        "f=addscore&name=Ann&score=50&game=tobraio&uuid=u-1",
        "f=addscore&name=Ann&score=0&game=tobraio&uuid=u-1&hash=0123456789abcdef0123456789abcdef",
        "f=addscore&name=Ann&score=-5&game=tobraio&uuid=u-1&hash=0123456789abcdef0123456789abcdef",
        "f=addscore&name=Ann&score=abc&game=tobraio&uuid=u-1&hash=0123456789abcdef0123456789abcdef",
        "f=addscore&name=A%09B&score=5&game=tobraio&uuid=u-1&hash=0123456789abcdef0123456789abcdef",
        "f=addscore&name=A%0AB&score=5&game=tobraio&uuid=u-1&hash=0123456789abcdef0123456789abcdef",
        "f=addscore&name=%FF&score=5&game=tobraio&uuid=u-1&hash=0123456789abcdef0123456789abcdef",
        "f=addscore&name=Ann&score=5&game=tob%20raio&uuid=u-1&hash="
        "0123456789abcdef0123456789abcdef",
        "f=addscore&name=Ann&score=5&game=tobraio&uuid=n%2Fa&hash=0123456789abcdef0123456789abcdef",
        "f=addscore&name=Ann&score=5&game=tobraio&uuid=u-1&hash=0123",
        "f=addscore&name=%zz&score=5&game=tobraio&uuid=u-1&hash=0123456789abcdef0123456789abcdef",
        "f=BoardMax&game=tobraio&num=10",
        "f=BoardMax&num=10&day=0",
        "f=BoardMax&game=tobraio&num=101&day=0",
        "f=BoardMax&game=tobraio&num=-1&day=0",
        "f=BoardMax&game=tobraio&num=ten&day=0",
        "f=BoardMax&game=tobraio&num=10&day=-1",
        "f=BoardMax&game=tobraio&num=10&day=1.5",
        "f=BoardMax&game=tobraio&day=0",
        "f=BoardMax&game=tobraio&num=10&uuid=u-1&day=0",
        "f=BoardUserMax&game=tobraio&num=10&day=0",
        "f=BoardUserMax&game=tobraio&uuid=a%20b&day=0",
        "f=BoardMax&f=BoardAll&game=tobraio&num=10&day=0",
    };
    for (const char* q : queries) {
        const HttpResponse r = board(q);
        EXPECT_EQ(r.status, 400) << q << " -> " << r.body;
    }
    // The same post with a duplicated key is refused, and then the valid one goes through.
    EXPECT_EQ(board(valid + "&score=5000").status, 400);
    EXPECT_EQ(board("f=addscore&name=" + std::string(65, 'x') +
                    "&score=50&game=tobraio&uuid=u-1&hash=" + okHash)
                  .status,
              400);
    EXPECT_EQ(posts(), 0);
    EXPECT_EQ(board(valid).status, 200);
    EXPECT_EQ(posts(), 1);
}

TEST_P(LeaderboardServiceTest, BoardMaxKeepsEachInstallationsBestAndBoardAllEveryPost) {
    post("Ann", "10", "u-a");
    post("Ann", "30", "u-a");
    post("Ann2", "20", "u-a");
    post("Bob", "25", "u-b");
    post("Cid", "1.5E+07", "u-c");
    EXPECT_EQ(top("BoardMax", 10, 0), "Cid\t1.5E+07\tu-c\nAnn\t30\tu-a\nBob\t25\tu-b\n");
    EXPECT_EQ(top("BoardMax", 2, 0), "Cid\t1.5E+07\tu-c\nAnn\t30\tu-a\n");
    EXPECT_EQ(top("BoardMax", 0, 0), "");
    EXPECT_EQ(top("BoardAll", 10, 0),
              "Cid\t1.5E+07\tu-c\nAnn\t30\tu-a\nBob\t25\tu-b\nAnn2\t20\tu-a\nAnn\t10\tu-a\n");
    EXPECT_EQ(own("BoardUserMax", "u-a", 0), "2\tAnn\t30\tu-a\n");
    EXPECT_EQ(own("BoardMax", "u-b", 0), "3\tBob\t25\tu-b\n");
    EXPECT_EQ(own("BoardAll", "u-a", 0), "2\tAnn\t30\tu-a\n4\tAnn2\t20\tu-a\n5\tAnn\t10\tu-a\n");
    EXPECT_EQ(own("BoardUserMax", "u-nobody", 0), "");
    // Another game's posts are another board.
    const std::string hash = opensslMd5(std::string("Zed") + "99" + "other" + "u-z" + kSecret);
    EXPECT_EQ(board("f=addscore&name=Zed&score=99&game=other&uuid=u-z&hash=" + hash).status, 200);
    EXPECT_EQ(top("BoardMax", 1, 0), "Cid\t1.5E+07\tu-c\n");
}

TEST_P(LeaderboardServiceTest, EqualScoresKeepTheEarlierPostFirstAndRanksFollowTheList) {
    // now_ does not move between these posts, so their times are equal and the order of arrival
    // has to settle the ties.
    post("First", "40", "u-1");
    post("Second", "40", "u-2");
    post("Third", "40", "u-3");
    post("First", "40", "u-1"); // equalling one's own best changes nothing
    EXPECT_EQ(top("BoardMax", 10, 0), "First\t40\tu-1\nSecond\t40\tu-2\nThird\t40\tu-3\n");
    EXPECT_EQ(own("BoardUserMax", "u-1", 0), "1\tFirst\t40\tu-1\n");
    EXPECT_EQ(own("BoardUserMax", "u-3", 0), "3\tThird\t40\tu-3\n");
    EXPECT_EQ(own("BoardUserMax", "u-3", 7), "3\tThird\t40\tu-3\n");
}

TEST_P(LeaderboardServiceTest, DayKeepsOnlyPostsOfTheLastDays) {
    // Two posts ten days old and two that are two days old: a window of 7 separates the pairs, and
    // a window of 1 leaves out all four.
    now_ = kNow - 10 * kDay;
    post("Old", "90", "u-1");
    post("Gone", "80", "u-2");
    now_ = kNow - 2 * kDay;
    post("Recent", "50", "u-1");
    post("Other", "60", "u-3");
    now_ = kNow;
    EXPECT_EQ(top("BoardAll", 10, 7), "Other\t60\tu-3\nRecent\t50\tu-1\n");
    EXPECT_EQ(top("BoardAll", 10, 0),
              "Old\t90\tu-1\nGone\t80\tu-2\nOther\t60\tu-3\nRecent\t50\tu-1\n");
    // The best is taken within the window: u-1's 90 is too old, so its 50 counts here, while with
    // day 0 the 90 stands.
    EXPECT_EQ(top("BoardMax", 10, 7), "Other\t60\tu-3\nRecent\t50\tu-1\n");
    EXPECT_EQ(top("BoardMax", 10, 0), "Old\t90\tu-1\nGone\t80\tu-2\nOther\t60\tu-3\n");
    EXPECT_EQ(own("BoardUserMax", "u-1", 7), "2\tRecent\t50\tu-1\n");
    EXPECT_EQ(own("BoardUserMax", "u-1", 0), "1\tOld\t90\tu-1\n");
    // An installation whose posts are all older than the window gets an empty answer, still with
    // status 200.
    EXPECT_EQ(own("BoardUserMax", "u-2", 7), "");
    EXPECT_EQ(own("BoardAll", "u-1", 7), "2\tRecent\t50\tu-1\n");
    EXPECT_EQ(top("BoardAll", 10, 1), "");
}

TEST_P(LeaderboardServiceTest, SaveKeepsOneMatchScore) {
    const std::string path = LeaderboardService::kSavePath;
    EXPECT_EQ(get(path, "score=25&name=A+B%26C").status, 200);
    // Zero is accepted here, unlike in a score posted to the boards, and no hash is asked for.
    EXPECT_EQ(get(path, "score=0&name=Ann").status, 200);
    // Missing, empty, non-whole, too large or repeated values, and a name holding a line feed, are
    // all refused.
    for (const char* q : {"", "score=25", "name=Ann", "score=x&name=Ann", "score=1.5&name=Ann",
                          "score=99999999999&name=Ann", "score=5&name=", "score=5&name=%0A",
                          "score=5&name=Ann&score=6"}) {
        EXPECT_EQ(get(path, q).status, 400) << q;
    }
    // Only the two accepted requests were stored; the refused ones left no row.
    EXPECT_EQ(store_->saveCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(Storage, LeaderboardServiceTest,
                         testing::Values(Backend::Sqlite, Backend::Postgres), [](const auto& info) {
                             // Ends each test's name with the backend, so a failure tells which
                             // database it came from.
                             return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
                         });

} // namespace
