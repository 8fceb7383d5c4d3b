// arena-server as the game's one address: the built web game at "/" beside the scores and
// the rooms, a config.js for the page's own origin, and the operators' /healthz and /metrics,
// none of them held back by the rate limit that guards the score store.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "blocking_get.h"
#include "server/host_addresses.h"
#include "support/arena_server_process.h"

namespace {

using servertest::blockingGet;
using servertest::RequestOptions;
using testing_support::ArenaServerProcess;
using testing_support::ChildProcess;
using testing_support::TempDir;

// ./arena test points the game's addresses at a closed port: not for these pages.
const std::vector<std::string> kNoPageSettings = {
    "ARENA_LEADERBOARD_URL=", "ARENA_SCORE_URL=", "ARENA_ROOM_SERVER="};

// The unnamed stream is destroyed when the statement ends, which flushes and closes the file, so
// the content is there before a server looks for it. Binary mode keeps the byte count exact, which
// the size checks below depend on.
void write(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// A built web game, beside a file that must never be served.
struct WebGame {
    // Must stay above `dir`: members are initialised in declaration order, and the initialiser of
    // `dir` calls `top.path()`.
    TempDir top;
    std::string dir = top.path() + "/dist";
    WebGame() {
        ::mkdir(dir.c_str(), 0755);
        // It lies one level above the served folder, and the link made at the end of this
        // constructor points to it from inside. The same text can thus be asked for by climbing
        // out with ".." or by following the link.
        write(top.path() + "/README.md", "not for the web");
        write(dir + "/index.html", "<!doctype html><title>Arena</title>");
        write(dir + "/arena.js", "// the loader");
        write(dir + "/arena.wasm", std::string(4096, 'w'));
        // Not real gzip data, only a text unlike the 4096 bytes of arena.wasm, so that a body
        // tells which of the two copies was sent.
        write(dir + "/arena.wasm.gz", "compressed wasm");
        ::symlink((top.path() + "/README.md").c_str(), (dir + "/readme.txt").c_str());
    }
};

// Finds a header by its exact spelling and gives its value up to the carriage return, or an empty
// string when it is absent. The leading newline ties the match to the start of a line, so "Type"
// cannot match inside "Content-Type"; the status line comes first, so even the first header has a
// newline before it.
std::string headerOf(const servertest::Reply& r, const std::string& name) {
    const std::size_t at = r.headers.find("\n" + name + ": ");
    if (at == std::string::npos) {
        return {};
    }
    // `at` is the position of the newline, so the 3 covers that newline, the colon and the space.
    // For "ETag" the value starts 4 + 3 = 7 characters after it.
    const std::size_t start = at + name.size() + 3;
    return r.headers.substr(start, r.headers.find('\r', start) - start);
}

TEST(ArenaServerWeb, ServesTheWebGameBesideItsScoresAndRooms) {
    WebGame web;
    ArenaServerProcess server;
    ASSERT_TRUE(server.start(
        ARENA_SERVER_PROGRAM,
        {.http = true, .rateLimit = 1, .extraArgs = {"--web", web.dir}, .env = kNoPageSettings}))
        << server.output();
    // The port is known only once the server runs, so the expected address is put together from
    // `server.port()`.
    EXPECT_NE(server.output().find(
                  "the web game at http://127.0.0.1:" + std::to_string(server.port()) + "/"),
              std::string::npos)
        << server.output();
    const std::string base = server.baseUrl();

    const auto page = blockingGet(base + "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(headerOf(page, "Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(page.body, "<!doctype html><title>Arena</title>");
    const auto wasm = blockingGet(base + "/arena.wasm");
    EXPECT_EQ(wasm.status, 200);
    EXPECT_EQ(headerOf(wasm, "Content-Type"), "application/wasm");
    EXPECT_EQ(wasm.body.size(), 4096u);
    // `blockingGet` sets the Accept-Encoding header by hand and never asks curl to decode, so the
    // body arrives as the stored bytes of the .gz copy.
    const auto gz =
        blockingGet(base + "/arena.wasm", RequestOptions{.headers = {"Accept-Encoding: gzip"}});
    EXPECT_EQ(headerOf(gz, "Content-Encoding"), "gzip");
    EXPECT_EQ(gz.body, "compressed wasm");
    // A HEAD reply has to announce the length that a GET would send. No encoding is asked for
    // here, so that is the plain file's 4096.
    const auto head = blockingGet(base + "/arena.wasm", RequestOptions{.method = "HEAD"});
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(headerOf(head, "Content-Length"), "4096");
    EXPECT_TRUE(head.body.empty());
    // Sends back the tag from the first, unencoded reply, as a browser does when it checks its
    // cached copy.
    const auto again =
        blockingGet(base + "/arena.wasm",
                    RequestOptions{.headers = {"If-None-Match: " + headerOf(wasm, "ETag")}});
    EXPECT_EQ(again.status, 304);

    const auto config = blockingGet(base + "/config.js");
    EXPECT_EQ(config.status, 200);
    EXPECT_NE(config.body.find("\"ws://127.0.0.1:" + std::to_string(server.port()) + "/rooms\""),
              std::string::npos)
        << config.body;
    EXPECT_EQ(headerOf(config, "Cache-Control"), "no-cache");

    // The first three climb out of the folder, written plainly, with encoded dots and with an
    // encoded slash. The fourth is the link to the README, and the last simply does not exist.
    // Without `pathAsIs` curl would resolve "/../" itself and the server would never see it.
    for (const char* path :
         {"/../README.md", "/%2e%2e/README.md", "/..%2fREADME.md", "/readme.txt", "/nothing.js"}) {
        const auto r = blockingGet(base + path, RequestOptions{.pathAsIs = true});
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_EQ(r.body.find("not for the web"), std::string::npos) << path;
    }

    // One request a second for the store's paths; the page, its files and the operators'
    // paths are not counted.
    int limited = 0;
    // The unlimited paths are asked for in the same passes as the limited one, so they must answer
    // 200 even while this address is being refused on /save.php.
    for (int i = 0; i < 12; ++i) {
        // How many of the twelve are refused depends on how long the passes take, so they are
        // counted here rather than expected one by one.
        limited += blockingGet(base + "/save.php?score=1&name=a").status == 429 ? 1 : 0;
        EXPECT_EQ(blockingGet(base + "/").status, 200);
        EXPECT_EQ(blockingGet(base + "/arena.js").status, 200);
        EXPECT_EQ(blockingGet(base + "/healthz").status, 200);
        EXPECT_EQ(blockingGet(base + "/metrics").status, 200);
    }
    EXPECT_GE(limited, 1);

    const auto health = blockingGet(base + "/healthz");
    EXPECT_EQ(health.body, "ok store=ok rooms=0 players=0\n");
    const auto metrics = blockingGet(base + "/metrics");
    EXPECT_EQ(headerOf(metrics, "Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
    // The text spans two lines, so the sample has to follow its TYPE line directly.
    EXPECT_NE(metrics.body.find("# TYPE arena_rooms gauge\narena_rooms 0\n"), std::string::npos)
        << metrics.body;
    // The server's own total is compared with the 429 replies counted in the loop.
    EXPECT_NE(metrics.body.find("arena_http_rate_limited_total " + std::to_string(limited)),
              std::string::npos)
        << metrics.body;
}

TEST(ArenaServerWeb, TheEnvironmentsPageSettingsGoIntoConfigJsAndNoWebMeansNone) {
    WebGame web;
    ArenaServerProcess server;
    ASSERT_TRUE(
        server.start(ARENA_SERVER_PROGRAM, {.http = true,
                                            .extraArgs = {"--web", web.dir},
                                            .env = {"ARENA_ROOM_SERVER=wss://rooms.example/rooms",
                                                    "ARENA_LEADERBOARD_URL=", "ARENA_SCORE_URL="}}))
        << server.output();
    EXPECT_NE(server.output().find("the page's ARENA_ROOM_SERVER comes from the environment"),
              std::string::npos)
        << server.output();
    const auto config = blockingGet(server.baseUrl() + "/config.js");
    EXPECT_NE(config.body.find("ARENA_ROOM_SERVER: \"wss://rooms.example/rooms\""),
              std::string::npos)
        << config.body;
    EXPECT_NE(config.body.find("ARENA_LEADERBOARD_SECRET: \"t3s\""), std::string::npos)
        << "the deployment's secret, which the page's posts are signed with";

    // Started without --web, so neither the page nor config.js exists, and the start-up output
    // does not mention the game.
    ArenaServerProcess bare;
    ASSERT_TRUE(bare.start(ARENA_SERVER_PROGRAM, {.http = true})) << bare.output();
    EXPECT_EQ(blockingGet(bare.baseUrl() + "/").status, 404);
    EXPECT_EQ(blockingGet(bare.baseUrl() + "/config.js").status, 404);
    EXPECT_EQ(bare.output().find("the web game at"), std::string::npos);

    // A folder that is not a built web game is refused at the start.
    for (const std::string& folder : {web.top.path() + "/none", web.top.path()}) {
        // The first folder does not exist; the second does, but holds the README and dist/ and no
        // index.html of its own. `ChildProcess` is used directly because the program is expected
        // to exit, with status 1 and the folder named in its output.
        ChildProcess bad;
        ASSERT_TRUE(bad.start({ARENA_SERVER_PROGRAM, "--http", "--port", "0", "--data",
                               web.top.path() + "/data", "--web", folder}));
        EXPECT_EQ(bad.waitExit(), 1) << folder;
        EXPECT_NE(bad.output().find(folder), std::string::npos) << bad.output();
    }
}

TEST(ArenaServerWeb, MetricsAreForThisMachineOrWhoeverHasTheToken) {
    // Without a token: loopback only. A peer on another address of this machine counts as
    // another machine.
    ArenaServerProcess open;
    // Bound to all interfaces, since the default address might not be reachable through the
    // machine's other addresses.
    ASSERT_TRUE(
        open.start(ARENA_SERVER_PROGRAM, {.http = true, .extraArgs = {"--bind", "0.0.0.0"}}))
        << open.output();
    const std::string port = std::to_string(open.port());
    EXPECT_EQ(blockingGet("http://127.0.0.1:" + port + "/metrics").status, 200);
    const auto addresses = server::machineAddresses();
    // A machine with no such address to offer skips this part, leaving only the loopback check.
    if (!addresses.empty()) {
        const auto away = blockingGet("http://" + addresses.front() + ":" + port + "/metrics");
        EXPECT_EQ(away.status, 403) << addresses.front();
        // The same peer does get /healthz, so the 403 above belongs to /metrics and not to the
        // address as a whole.
        EXPECT_EQ(blockingGet("http://" + addresses.front() + ":" + port + "/healthz").status, 200);
    }

    ArenaServerProcess guarded;
    ASSERT_TRUE(guarded.start(ARENA_SERVER_PROGRAM,
                              {.http = true, .env = {"ARENA_METRICS_TOKEN=m3tr1cs-t0ken"}}))
        << guarded.output();
    const std::string url = guarded.baseUrl() + "/metrics";
    // Once a token is set, coming from loopback is no longer enough. The tries that follow are a
    // wrong token, the right token without the "Bearer" word, and the right form.
    EXPECT_EQ(blockingGet(url).status, 403) << "the token is asked even here";
    EXPECT_EQ(blockingGet(url, RequestOptions{.headers = {"Authorization: Bearer wrong"}}).status,
              403);
    EXPECT_EQ(blockingGet(url, RequestOptions{.headers = {"Authorization: m3tr1cs-t0ken"}}).status,
              403);
    EXPECT_EQ(
        blockingGet(url, RequestOptions{.headers = {"Authorization: Bearer m3tr1cs-t0ken"}}).status,
        200);
    EXPECT_EQ(guarded.output().find("m3tr1cs-t0ken"), std::string::npos) << "never shown";
}

TEST(ArenaServerWeb, TheMetricsCountWhatBecameOfTheScorePosts) {
    ArenaServerProcess server;
    ASSERT_TRUE(server.start(ARENA_SERVER_PROGRAM, {.http = true})) << server.output();
    const std::string base = server.baseUrl();
    // "Ann" 50 "tobraio" "u-1" with the test servers' secret "t3s".
    std::string hash;
    // The digest covers name, score, game, uuid and secret joined with no separators. `printf %s`
    // adds no newline, which would change the digest, and `-r` prints the digest first so that
    // `cut` can take its 32 hex digits.
    testing_support::runCommand(
        {"sh", "-c", "printf %s Ann50tobraiou-1t3s | openssl md5 -r | cut -c1-32"}, &hash);
    // Drops the newline that `cut` prints after the digits, which would otherwise end up in the
    // URL.
    hash.resize(32);
    const std::string post =
        "/leaderboard_game/addscore.php?f=addscore&name=Ann&score=50&game=tobraio&uuid=u-1&hash=";
    // The same post is sent twice; both are answered 200 and both count as stored, hence the 2
    // below.
    EXPECT_EQ(blockingGet(base + post + hash).status, 200);
    EXPECT_EQ(blockingGet(base + post + hash).status, 200);
    EXPECT_EQ(blockingGet(base + post + std::string(32, '0')).status, 403);
    EXPECT_EQ(blockingGet(base + "/leaderboard_game/addscore.php?f=addscore&name=Ann").status, 400);
    EXPECT_EQ(blockingGet(base + "/save.php?score=3&name=Bo").status, 200);
    const std::string m = blockingGet(base + "/metrics").body;
    // The store is timed 3 times: two accepted posts and one save, while the two refused posts add
    // nothing. The newline closing each text makes the whole value match, so 2 is not found in 20.
    for (const char* line :
         {"arena_score_posts_total{result=\"stored\"} 2\n",
          "arena_score_posts_total{result=\"bad_hash\"} 1\n",
          "arena_score_posts_total{result=\"malformed\"} 1\n",
          "arena_score_saves_total{result=\"stored\"} 1\n", "arena_store_seconds_count 3\n"}) {
        EXPECT_NE(m.find(line), std::string::npos) << line << m;
    }
}

} // namespace
