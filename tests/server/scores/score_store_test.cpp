// The store's boards against a plain reckoning of the same posts: the top lists, the ranks
// that come from the counts per band of scores, within day windows, on SQLite and on a
// throwaway PostgreSQL cluster; and the counts a database made before them gets once.
#include "server/scores/score_store.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <thread>

#include "server/scores/postgres_connection.h"
#include "server/scores/score_bands.h"
#include "server/scores/sqlite_connection.h"
#include "support/child_process.h"
#include "support/postgres_cluster.h"

namespace {

using namespace server;
using testing_support::PostgresCluster;

enum class Backend { Sqlite, Postgres };

// 80000 seconds into a day of 86400, so taking off whole days lands at the same time on earlier
// days.
const std::int64_t kNow = 1'700'000'000;
const std::int64_t kDay = 86400;

struct Post {
    std::int64_t id; // in the order posted, as the store numbers them
    // The order comes from the number, but boards show the text as posted, such as 1.5E+07, so
    // both are kept.
    std::string uuid, name, scoreText;
    double score;
    std::int64_t at;
};

// Board order: score descending, the earlier post first.
bool before(const Post& a, const Post& b) {
    // No two posts of a reckoning share an id, so ties are always settled and std::sort, which is
    // not stable, can give only one order.
    return a.score != b.score ? a.score > b.score : a.id < b.id;
}

// One line per row, so that two boards compare as single strings and a failure prints both in
// full.
std::string text(const std::vector<BoardRow>& rows) {
    std::string out;
    for (const BoardRow& r : rows) {
        out += std::to_string(r.rank) + " " + r.name + " " + r.scoreText + " " + r.uuid + "\n";
    }
    return out;
}

// The same boards reckoned by hand from the posts.
struct Reckoning {
    std::vector<Post> posts;

    std::vector<Post> window(std::int64_t since) const {
        std::vector<Post> out;
        for (const Post& p : posts) {
            // The first second of the window belongs to it; since 0 takes in every post.
            if (p.at >= since) {
                out.push_back(p);
            }
        }
        std::sort(out.begin(), out.end(), before);
        return out;
    }
    std::vector<Post> bests(std::int64_t since) const {
        std::vector<Post> out;
        std::map<std::string, bool> seen;
        for (const Post& p : window(since)) {
            // The window is already in board order, so the first post met of an installation is
            // its best, and of equal scores the earlier one. A uuid not yet met is inserted as
            // false.
            if (!seen[p.uuid]) {
                seen[p.uuid] = true;
                out.push_back(p);
            }
        }
        return out;
    }
    static std::vector<BoardRow> ranked(const std::vector<Post>& board, std::size_t limit,
                                        const std::string& onlyUuid = "") {
        std::vector<BoardRow> out;
        for (std::size_t i = 0; i < board.size() && out.size() < limit; ++i) {
            // The rank is the place on the whole board, while the limit counts only the rows kept.
            // With posts of u-1, u-2 and u-1 in that order, asking for u-1 gives ranks 1 and 3.
            if (onlyUuid.empty() || board[i].uuid == onlyUuid) {
                out.push_back({static_cast<std::int64_t>(i + 1), board[i].name, board[i].scoreText,
                               board[i].uuid});
            }
        }
        return out;
    }
};

class ScoreStoreTest : public testing::TestWithParam<Backend> {
protected:
    // The cluster is shared by the suite's tests, so it goes after the last of them and not in
    // each test's teardown.
    static void TearDownTestSuite() { cluster_.reset(); }

    void SetUp() override {
        if (GetParam() == Backend::Sqlite) {
            const std::string file = dir_.path() + "/scores.sqlite3";
            // The path is captured by value because connect_ is called again long after SetUp has
            // returned.
            connect_ = [file](bool reader, std::string& why) -> std::unique_ptr<SqlConnection> {
                return SqliteConnection::open(file, why, reader);
            };
        } else {
            // The first PostgreSQL test starts the cluster. A failed start is remembered in
            // clusterUp_, so later tests skip at once instead of trying again.
            if (!cluster_) {
                cluster_ = std::make_unique<PostgresCluster>();
                clusterUp_ = cluster_->start();
            }
            if (!clusterUp_) {
                GTEST_SKIP() << "no PostgreSQL cluster: " << cluster_->why();
            }
            connect_ = [](bool, std::string& why) -> std::unique_ptr<SqlConnection> {
                return PostgresConnection::open(cluster_->conninfo(), why);
            };
            std::string error;
            // The cluster outlives a test, so tables left by the one before must go before the
            // store opens. SQLite needs no such step, as its file lies in the fixture's own
            // folder.
            auto fresh = connect_(false, error);
            ASSERT_TRUE(fresh) << error;
            ASSERT_TRUE(fresh->execute(
                "DROP TABLE IF EXISTS posts, best, saves, post_bands, best_bands, store_version, "
                "window_steps, step_bands"));
        }
        reopen();
    }

    void reopen() {
        // The old store is destroyed before the new one opens, so the two never work on the
        // database together.
        store_.reset();
        std::string error;
        store_ = ScoreStore::open(connect_, ScoreStoreDef{.readers = 2}, error);
        ASSERT_TRUE(store_) << error;
    }

    // Posts of 40 installations over 40 days, scores with many ties and a few far apart.
    void postRandomly(int count, unsigned seed) {
        // A fixed seed gives the same posts on both backends and in every run, so a failure can be
        // repeated.
        std::mt19937 random(seed);
        const char* const odd[] = {"1.5E+07", "0.25", "12.5", "3.4E+38", "1E-05"};
        for (int i = 0; i < count; ++i) {
            Post p;
            // Foretells the store's number for the post, which decides ties. It holds only while
            // posts go in one after another from an empty store.
            p.id = static_cast<std::int64_t>(reckoning_.posts.size()) + 1;
            p.uuid = "u-" + std::to_string(random() % 40);
            p.name = "P" + std::to_string(i);
            if (random() % 20 == 0) {
                p.scoreText = odd[random() % 5];
            } else {
                p.scoreText = std::to_string(1 + random() % 300);
            }
            p.score = std::strtod(p.scoreText.c_str(), nullptr);
            p.at = kNow - static_cast<std::int64_t>(random() % (40 * kDay));
            ASSERT_TRUE(store_->addPost({"tobraio", p.uuid, p.name, p.scoreText, p.score, p.at}));
            // Reached only when the store took the post, so the reckoning never holds one that was
            // refused.
            reckoning_.posts.push_back(p);
        }
    }

    // Every board, every window, every installation: as reckoned by hand.
    void expectTheReckoning() {
        // Windows start on a day's first second: all time, then 2, 7 and 30 days with today
        // counted. Posts reach back 40 days, so even the longest leaves some out.
        const std::int64_t today = dayOf(kNow);
        for (const std::int64_t since :
             {std::int64_t{0}, (today - 1) * kDay, (today - 6) * kDay, (today - 29) * kDay}) {
            SCOPED_TRACE("since " + std::to_string(since));
            EXPECT_EQ(text(*store_->best("tobraio", since, 100)),
                      text(Reckoning::ranked(reckoning_.bests(since), 100)));
            EXPECT_EQ(text(*store_->best("tobraio", since, 3)),
                      text(Reckoning::ranked(reckoning_.bests(since), 3)));
            EXPECT_EQ(text(*store_->all("tobraio", since, 100)),
                      text(Reckoning::ranked(reckoning_.window(since), 100)));
            // Posts come from u-0 to u-39 only; u-40 has none, and its boards must be empty.
            for (int u = 0; u < 41; ++u) {
                const std::string uuid = "u-" + std::to_string(u);
                SCOPED_TRACE(uuid);
                EXPECT_EQ(text(*store_->bestOf("tobraio", uuid, since)),
                          text(Reckoning::ranked(reckoning_.bests(since), 1, uuid)));
                EXPECT_EQ(text(*store_->allOf("tobraio", uuid, since, 100)),
                          text(Reckoning::ranked(reckoning_.window(since), 100, uuid)));
            }
        }
    }

    static inline std::unique_ptr<PostgresCluster> cluster_;
    static inline bool clusterUp_ = false;
    testing_support::TempDir dir_;
    ScoreStore::Connect connect_;
    // Members are destroyed in reverse order, so the store goes before dir_, whose folder holds
    // its SQLite file.
    std::unique_ptr<ScoreStore> store_;
    Reckoning reckoning_;
};

TEST_P(ScoreStoreTest, BoardsAndRanksAgreeWithAPlainReckoningInEveryWindow) {
    postRandomly(600, 7);
    expectTheReckoning();
    // Another game's posts are another board.
    ASSERT_TRUE(store_->addPost({"other", "u-1", "Zed", "999999", 999999, kNow}));
    // The reckoning was not told of Zed's post, so a store that mixed games would show it here, or
    // the ranks it shifts.
    expectTheReckoning();
}

TEST_P(ScoreStoreTest, ADatabaseMadeBeforeTheCountsGetsThemOnceFromItsRows) {
    postRandomly(300, 11);
    std::string error;
    auto raw = connect_(false, error);
    ASSERT_TRUE(raw) << error;
    // Only the counts, steps and version are emptied; posts and best keep their rows, from which
    // the next opening must rebuild the rest.
    ASSERT_TRUE(
        raw->execute("DELETE FROM post_bands; DELETE FROM best_bands; DELETE FROM store_version; "
                     "DELETE FROM window_steps; DELETE FROM step_bands"));
    raw.reset();
    reopen();
    expectTheReckoning();
    // Opened again, the counts are not made twice.
    reopen();
    // Ranks come from the counts, so rows counted twice would show as places too far down.
    expectTheReckoning();
}

// Posts from many threads at once go in batches: every one is stored, each installation's
// best is its highest, and the ranks the counts give are the places on the board.
TEST_P(ScoreStoreTest, PostsFromManyThreadsAtOnceAreAllStoredWithTheirCounts) {
    constexpr int kThreads = 8, kEach = 150;
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // With t from 0 to 7 and i from 0 to 149 this gives 1 to 1200 without a repeat; t
                // = 2 and i = 3 make 27.
                const int score = 1 + t + kThreads * i; // every score once
                // Each thread runs through all 30 installations, so threads compete over the same
                // best rows.
                const std::string uuid = "u-" + std::to_string((t * 7 + i) % 30);
                if (!store_->addPost({"tobraio", uuid, "P" + std::to_string(score),
                                      std::to_string(score), static_cast<double>(score),
                                      kNow - (i % 5) * kDay})) {
                    ++failed;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(store_->postCount(), kThreads * kEach);
    const auto board = *store_->best("tobraio", 0, 100);
    ASSERT_EQ(board.size(), 30u);
    for (const BoardRow& row : board) {
        SCOPED_TRACE(row.uuid);
        EXPECT_EQ(text(*store_->bestOf("tobraio", row.uuid, 0)), text({row}));
        // Each installation has 40 posts, 5 from each thread, so the limit of 100 cuts none off.
        const auto own = *store_->allOf("tobraio", row.uuid, 0, 100);
        ASSERT_FALSE(own.empty());
        EXPECT_EQ(own.front().scoreText, row.scoreText);
        // Every score is posted once: a post's rank is how many scores are at least its own.
        for (const BoardRow& r : own) {
            // 1200 scores in all: the highest has rank 1201 - 1200 = 1, and 27 has rank 1174.
            EXPECT_EQ(r.rank, kThreads * kEach + 1 - std::stoll(r.scoreText));
        }
    }
}

TEST(ScoreBands, EveryScoreFallsInTheBandWhoseEdgesHoldIt) {
    for (const double score : {1e-30, 0.0001, 0.25, 1.0, 1.0000001, 2.0, 3.0, 63.999, 64.0, 120.0,
                               1.5e7, 3.4e38, 1.7e308}) {
        const std::int64_t band = scoreBand(score);
        // The lower edge belongs to the band and the upper one to the next, so a score right on an
        // edge has one band only.
        EXPECT_LE(bandFloor(band), score) << score;
        EXPECT_GT(bandFloor(band + 1), score) << score;
    }
    // Bands are narrow: 1.1 % of a score apart.
    EXPECT_NE(scoreBand(100.0), scoreBand(102.0));
    // Being close is not enough to share a band, since an edge may lie between two near scores;
    // none lies between 100 and 100.5.
    EXPECT_EQ(scoreBand(100.0), scoreBand(100.5));
}

INSTANTIATE_TEST_SUITE_P(Storage, ScoreStoreTest,
                         testing::Values(Backend::Sqlite, Backend::Postgres), [](const auto& info) {
                             // Names the backend in the test's name, where gtest would otherwise
                             // put an index.
                             return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
                         });

} // namespace
