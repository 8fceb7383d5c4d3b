// arena-server's clean shutdown: on SIGTERM it takes no new connection, lets the rooms in
// play finish while the connections it has go on being answered, answers every request in
// hand, and exits 0; no score it answered 200 is lost. A second signal ends it at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <curl/curl.h>
#include <map>
#include <mutex>
#include <thread>

#include "blocking_get.h"
#include "server/scores/score_store.h"
#include "server/scores/sqlite_connection.h"
#include "support/arena_server_process.h"
#include "support/openssl_md5.h"

namespace {

using servertest::blockingGet;
using testing_support::ArenaServerProcess;
using testing_support::ChildProcess;
using Clock = std::chrono::steady_clock;

// Waits until the server says a player is in one of its rooms.
bool playerInARoom(const std::string& base) {
    const auto end = Clock::now() + std::chrono::seconds(90);
    while (Clock::now() < end) {
        if (blockingGet(base + "/healthz").body.find(" players=1") != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Posts scores one after another on one kept-alive connection until the server stops
// answering; keeps what each post was answered.
struct Poster {
    struct Post {
        std::string uuid, score;
        int status = 0;
        bool afterSignal = false;
    };
    std::vector<Post> posts;

    void run(const std::string& base, int id, const std::atomic<bool>& signalled,
             std::atomic<int>& answered) {
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
        auto discard = +[](char*, size_t size, size_t n, void*) { return size * n; };
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
        for (int n = 1;; ++n) {
            Post p{"d-" + std::to_string(id) + "-" + std::to_string(n), std::to_string(n)};
            const std::string name = "P" + std::to_string(id);
            const std::string hash =
                testing_support::opensslMd5(name + p.score + "tobraio" + p.uuid + "t3s");
            const std::string url =
                base + "/leaderboard_game/addscore.php?f=addscore&name=" + name +
                "&score=" + p.score + "&game=tobraio&uuid=" + p.uuid + "&hash=" + hash;
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            p.afterSignal = signalled;
            const CURLcode rc = curl_easy_perform(curl);
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            p.status = rc == CURLE_OK ? static_cast<int>(status) : 0;
            posts.push_back(p);
            if (p.status != 200) {
                break; // 503 (the drain has ended) or no connection any more
            }
            ++answered;
            // A steady stream rather than a flood, so that the store stays small to check.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        curl_easy_cleanup(curl);
    }
};

TEST(ArenaServerShutdown, PostsInFlightDuringSigtermAreAllStoredAndRoomsInPlayFinish) {
    ArenaServerProcess server;
    ASSERT_TRUE(
        server.start(ARENA_SERVER_PROGRAM,
                     {.http = true, .extraArgs = {"--keepers", "0", "--drain-seconds", "120"}}))
        << server.output();
    const std::string base = server.baseUrl();
    // A player in a room: it plays its time out, then leaves, during the drain.
    ChildProcess player;
    ASSERT_TRUE(player.start({ARENA_SIM_PROGRAM, "--online",
                              "ws://127.0.0.1:" + std::to_string(server.port()) + "/rooms",
                              "--seconds", "8"}));
    ASSERT_TRUE(playerInARoom(base)) << server.output();

    std::atomic<bool> signalled{false};
    std::atomic<int> answered{0};
    std::vector<Poster> posters(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < posters.size(); ++i) {
        threads.emplace_back(
            [&, i] { posters[i].run(base, static_cast<int>(i), signalled, answered); });
    }
    while (answered < 30) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    signalled = true;
    ASSERT_EQ(::kill(server.process().pid(), SIGTERM), 0);
    const std::string draining = server.process().waitForLine(
        [](const std::string& l) { return l.find("SIGTERM: draining") != std::string::npos; });
    ASSERT_FALSE(draining.empty()) << server.output();
    // A new connection is not taken any more; the player's room plays on.
    EXPECT_EQ(blockingGet(base + "/healthz").status, 0);
    EXPECT_EQ(server.process().waitExit(std::chrono::seconds(110)), 0) << server.output();
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_NE(server.output().find("draining: no player left in a room"), std::string::npos)
        << "it ended when the room did, not at the drain's end: " << server.output();
    EXPECT_EQ(player.waitExit(), 0) << player.output();

    // Every post answered 200 is in the store, also those answered during the drain.
    std::string error;
    const std::string file = server.dataDir() + "/scores.sqlite3";
    auto store = server::ScoreStore::open(
        [&](bool, std::string& why) -> std::unique_ptr<server::SqlConnection> {
            return server::SqliteConnection::open(file, why);
        },
        server::ScoreStoreDef{.readers = 0}, error);
    ASSERT_TRUE(store) << error;
    const auto rows = store->all("tobraio", 0, 1000000);
    ASSERT_TRUE(rows);
    std::map<std::string, std::string> scoreOf;
    for (const server::BoardRow& r : *rows) {
        scoreOf[r.uuid] = r.scoreText;
    }
    int stored = 0, duringDrain = 0;
    for (const Poster& poster : posters) {
        for (const Poster::Post& p : poster.posts) {
            if (p.status != 200) {
                EXPECT_TRUE(p.status == 503 || p.status == 0) << p.status;
                continue;
            }
            EXPECT_EQ(scoreOf[p.uuid], p.score) << p.uuid << " was answered 200";
            ++stored;
            duringDrain += p.afterSignal ? 1 : 0;
        }
    }
    EXPECT_GE(stored, 30);
    EXPECT_GT(duringDrain, 0) << "the open connections were answered during the drain";
}

TEST(ArenaServerShutdown, ASecondSignalEndsItAtOnce) {
    ArenaServerProcess server;
    ASSERT_TRUE(
        server.start(ARENA_SERVER_PROGRAM,
                     {.http = true, .extraArgs = {"--keepers", "0", "--drain-seconds", "600"}}))
        << server.output();
    ChildProcess player;
    ASSERT_TRUE(player.start({ARENA_SIM_PROGRAM, "--online",
                              "ws://127.0.0.1:" + std::to_string(server.port()) + "/rooms",
                              "--seconds", "600"}));
    ASSERT_TRUE(playerInARoom(server.baseUrl())) << server.output();
    ASSERT_EQ(::kill(server.process().pid(), SIGTERM), 0);
    ASSERT_FALSE(server.process()
                     .waitForLine([](const std::string& l) {
                         return l.find("draining: 1 players in 1 rooms") != std::string::npos;
                     })
                     .empty())
        << server.output();
    ASSERT_EQ(::kill(server.process().pid(), SIGINT), 0);
    EXPECT_EQ(server.process().waitExit(std::chrono::seconds(30)), 128 + SIGINT) << server.output();
    EXPECT_NE(server.output().find("a second signal: stopping at once"), std::string::npos);
    player.stop();
}

} // namespace
