// The arena-server program itself, started on 127.0.0.1 and a free port by each test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "blocking_get.h"
#include "support/arena_server_process.h"
#include "support/postgres_cluster.h"

namespace {

using servertest::blockingGet;
using testing_support::ArenaServerDef;
using testing_support::ArenaServerProcess;
using testing_support::ChildProcess;
using testing_support::TempDir;

// The reading side of kPost: its body has one line per entry, with name, score and uuid parted by
// tabs, as in "Ann\t50\tu-1\n".
const char* const kBoard = "/leaderboard_game/addscore.php?f=BoardMax&game=tobraio&num=10&day=0";
// "Ann" 50 "tobraio" "u-1" with the secret "t3s" (the test servers' secret).
const char* const kPost = "/leaderboard_game/addscore.php?f=addscore&name=Ann&score=50"
                          "&game=tobraio&uuid=u-1&hash=";

// Gives the value that belongs after the open "hash=" in kPost: the MD5 of name, score, game, uuid
// and secret, joined without separators. With -r openssl prints the digest first, so cut keeps its
// 32 hex digits. If Ann, 50, tobraio or u-1 changes in kPost, the string here has to change with
// it.
std::string annHash() {
    std::string out;
    testing_support::runCommand(
        {"sh", "-c", "printf %s Ann50tobraiou-1t3s | openssl md5 -r | cut -c1-32"}, &out);
    // The line end that cut adds must go, as the hash is put at the end of a URL.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
        out.pop_back();
    }
    return out;
}

TEST(ArenaServer, ServesHttpsWithAGivenCertificate) {
    TempDir certs;
    std::string cert, key;
    ASSERT_TRUE(testing_support::makeTestCertificate(certs.path(), cert, key));
    ArenaServerProcess server;
    ASSERT_TRUE(server.start(ARENA_SERVER_PROGRAM, {.certFile = cert, .keyFile = key}))
        << server.output();
    // rfind with position 0 can match at the very start and nowhere else, so this is a prefix test
    // that does not scan the rest.
    EXPECT_EQ(server.baseUrl().rfind("https://127.0.0.1:", 0), 0u) << server.baseUrl();
    EXPECT_NE(server.output().find("storage: SQLite " + server.dataDir()), std::string::npos)
        << server.output();

    // The same certificate file serves as the client's CA file, so curl verifies the server
    // against exactly what it was started with.
    const auto posted = blockingGet(server.baseUrl() + kPost + annHash(), cert);
    EXPECT_EQ(posted.status, 200) << posted.error << posted.body;
    const auto listed = blockingGet(server.baseUrl() + kBoard, cert);
    EXPECT_EQ(listed.status, 200);
    EXPECT_EQ(listed.body, "Ann\t50\tu-1\n");
    EXPECT_NE(listed.headers.find("Access-Control-Allow-Origin: *"), std::string::npos);
    // The name localhost is on the certificate too.
    EXPECT_EQ(
        blockingGet("https://localhost:" + std::to_string(server.port()) + kBoard, cert).status,
        200);
    // A client that does not trust the certificate gets no answer at all.
    const auto untrusted = blockingGet(server.baseUrl() + kBoard);
    // curl leaves the response code at 0 when no response came, so 0 together with an error text
    // means that the handshake failed before any HTTP.
    EXPECT_EQ(untrusted.status, 0);
    EXPECT_FALSE(untrusted.error.empty());
    // Plain HTTP on the HTTPS port is not answered as HTTP.
    const auto plain = blockingGet("http://127.0.0.1:" + std::to_string(server.port()) + kBoard);
    // The exact outcome is left open: it may be a curl error with status 0 or some error status,
    // as long as the board is not served.
    EXPECT_NE(plain.status, 200);
}

TEST(ArenaServer, MakesALocalCertificateWhenGivenNone) {
    ArenaServerProcess server;
    ASSERT_TRUE(server.start(ARENA_SERVER_PROGRAM)) << server.output();
    EXPECT_NE(server.output().find("made for local use"), std::string::npos) << server.output();
    const auto listed = blockingGet(server.baseUrl() + kBoard, server.caFile());
    EXPECT_EQ(listed.status, 200) << listed.error;
    struct stat key {};
    ASSERT_EQ(stat((server.dataDir() + "/localhost-key.pem").c_str(), &key), 0);
    // st_mode also holds the file type, so the mask keeps just the permission bits. 0600 lets the
    // owner read and write the private key and shuts out group and others.
    EXPECT_EQ(key.st_mode & 0777, 0600u);
    // A second start keeps the same certificate, so clients that trust it go on trusting it.
    std::string before, after;
    testing_support::runCommand({"cat", server.caFile()}, &before);
    const std::string dataDir = server.dataDir();
    server.stop();
    ArenaServerProcess again;
    ASSERT_TRUE(again.start(ARENA_SERVER_PROGRAM, {.extraArgs = {"--data", dataDir}}))
        << again.output();
    testing_support::runCommand({"cat", dataDir + "/localhost-cert.pem"}, &after);
    EXPECT_EQ(before, after);
    // Equal text alone would not show that the key still fits, so a verified request is made with
    // the kept certificate as well.
    EXPECT_EQ(blockingGet(again.baseUrl() + kBoard, dataDir + "/localhost-cert.pem").status, 200);
}

TEST(ArenaServer, PlainHttpForLocalDevelopmentKeepsScoresAcrossRestarts) {
    ArenaServerProcess server;
    ASSERT_TRUE(server.start(ARENA_SERVER_PROGRAM, {.http = true})) << server.output();
    EXPECT_EQ(server.baseUrl().rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_EQ(blockingGet(server.baseUrl() + kPost + annHash()).status, 200);
    // The name decodes to "A B&C". The board read after the restart holds Ann alone, so what goes
    // to /save.php does not appear on tobraio's board.
    EXPECT_EQ(blockingGet(server.baseUrl() + "/save.php?score=25&name=A+B%26C").status, 200);
    const std::string dataDir = server.dataDir();
    // The output is read after the stop, because the closing line is written on the way out.
    EXPECT_EQ(server.process().stop(), 0);
    EXPECT_NE(server.output().find("arena-server: stopped"), std::string::npos);

    ArenaServerProcess again;
    ASSERT_TRUE(again.start(ARENA_SERVER_PROGRAM, {.http = true, .extraArgs = {"--data", dataDir}}))
        << again.output();
    EXPECT_EQ(blockingGet(again.baseUrl() + kBoard).body, "Ann\t50\tu-1\n");
}

TEST(ArenaServer, RefusesBadRequestsWith400AndFloodsWith429) {
    ArenaServerProcess server;
    ASSERT_TRUE(server.start(ARENA_SERVER_PROGRAM, {.http = true, .rateLimit = 1}))
        << server.output();
    // One request per second with bursts of 4: thirty at once cannot all pass.
    int ok = 0, limited = 0, other = 0;
    // The requests go out one after another, so tokens can come back during the loop: if it takes
    // 3 seconds, about 3 more pass. That is why just one success and one refusal are demanded, not
    // exact counts.
    for (int i = 0; i < 30; ++i) {
        const auto r = blockingGet(server.baseUrl() + kBoard);
        (r.status == 200 ? ok : r.status == 429 ? limited : other)++;
        if (r.status == 429) {
            EXPECT_NE(r.headers.find("Retry-After: 1"), std::string::npos);
            // Without this header a browser would hide the 429 from the page that made the
            // request.
            EXPECT_NE(r.headers.find("Access-Control-Allow-Origin: *"), std::string::npos);
        }
    }
    EXPECT_GE(ok, 1);
    EXPECT_GE(limited, 1);
    EXPECT_EQ(other, 0);

    // A server of its own for the remaining checks, since the first one's bucket for this address
    // is used up and would answer 429 before looking at the path.
    ArenaServerProcess open;
    ASSERT_TRUE(open.start(ARENA_SERVER_PROGRAM, {.http = true})) << open.output();
    EXPECT_EQ(blockingGet(open.baseUrl() + "/leaderboard_game/addscore.php?f=BoardMax").status,
              400);
    EXPECT_EQ(blockingGet(open.baseUrl() + "/leaderboard_game/addscore.php?f=BoardMax%zz").status,
              400);
    EXPECT_EQ(blockingGet(open.baseUrl() + "/elsewhere").status, 404);
    // A known path with the wrong method gives 405, unlike the unknown path above with 404.
    // OPTIONS is let through for the browser's preflight and has no content, hence 204.
    EXPECT_EQ(blockingGet(open.baseUrl() + kBoard, "", "DELETE").status, 405);
    EXPECT_EQ(blockingGet(open.baseUrl() + kBoard, "", "OPTIONS").status, 204);
    // A request line far too long is refused, and the server still answers afterwards.
    EXPECT_GE(
        blockingGet(open.baseUrl() + "/save.php?score=1&name=" + std::string(20000, 'x')).status,
        400);
    EXPECT_EQ(blockingGet(open.baseUrl() + kBoard).status, 200);
}

TEST(ArenaServer, WillNotListenBeyondLoopbackWithTheBuiltInSecret) {
    TempDir data;
    ChildProcess child;
    // The variable is set explicitly, so a secret in the environment of whoever runs the tests
    // cannot change the outcome.
    ASSERT_TRUE(child.start(
        {ARENA_SERVER_PROGRAM, "--http", "--port", "0", "--bind", "0.0.0.0", "--data", data.path()},
        {"ARENA_LEADERBOARD_SECRET="}));
    // Code 1 is for a refused configuration, which sets it apart from the 2 for wrong options
    // below.
    EXPECT_EQ(child.waitExit(), 1);
    EXPECT_NE(child.output().find("set ARENA_LEADERBOARD_SECRET"), std::string::npos)
        << child.output();
    // Bad options are refused with the usage.
    ChildProcess bad;
    // The highest TCP port is 65535, so 99999 is out of range.
    ASSERT_TRUE(bad.start({ARENA_SERVER_PROGRAM, "--port", "99999"}));
    EXPECT_EQ(bad.waitExit(), 2);
    EXPECT_NE(bad.output().find("usage: arena-server"), std::string::npos);
}

TEST(ArenaServer, NeverPrintsTheSecret) {
    ArenaServerProcess server;
    ASSERT_TRUE(server.start(ARENA_SERVER_PROGRAM, {.http = true, .secret = "Zq9"}))
        << server.output();
    // annHash() is made with t3s while this server holds Zq9, so the hash cannot match. The reply
    // is ignored, because the test is about what the server prints while handling it.
    blockingGet(server.baseUrl() + kPost + annHash());
    server.stop();
    EXPECT_EQ(server.output().find("Zq9"), std::string::npos) << server.output();
}

TEST(ArenaServer, StoresInPostgresqlWhenGivenAConnectionString) {
    testing_support::PostgresCluster cluster;
    // A machine without PostgreSQL skips the test with the reason and does not fail it.
    if (!cluster.start()) {
        GTEST_SKIP() << "no PostgreSQL cluster: " << cluster.why();
    }
    ArenaServerProcess server;
    ASSERT_TRUE(server.start(ARENA_SERVER_PROGRAM, {.http = true, .postgres = cluster.conninfo()}))
        << server.output();
    EXPECT_NE(server.output().find("storage: PostgreSQL"), std::string::npos);
    // A connection string can carry a password, so the server names the kind of storage but not
    // the string.
    EXPECT_EQ(server.output().find(cluster.conninfo()), std::string::npos);
    EXPECT_EQ(blockingGet(server.baseUrl() + kPost + annHash()).status, 200);
    EXPECT_EQ(blockingGet(server.baseUrl() + kBoard).body, "Ann\t50\tu-1\n");
    server.stop();
}

} // namespace
