#include <arpa/inet.h>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "http/http_listener.h"
#include "http/router.h"
#include "scores/leaderboard_service.h"
#include "scores/postgres_connection.h"
#include "scores/score_store.h"
#include "scores/sqlite_connection.h"
#include "server_options.h"
#include "tls/local_certificate.h"

namespace server {
namespace {

bool isLoopback(const std::string& address) {
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return inet_pton(AF_INET6, address.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

int fail(const std::string& why) {
    std::fprintf(stderr, "arena-server: %s\n", why.c_str());
    return 1;
}

} // namespace

int runServer(const ServerOptions& o) {
    if (o.defaultSecret && !isLoopback(o.bind)) {
        return fail("set ARENA_LEADERBOARD_SECRET before listening on " + o.bind +
                    ": the built-in secret is only good on this machine");
    }
    std::error_code fsError;
    std::filesystem::create_directories(o.dataDir, fsError);
    if (fsError) {
        return fail("cannot make the data folder " + o.dataDir + ": " + fsError.message());
    }

    std::string error;
    std::unique_ptr<SqlConnection> connection;
    std::string storage;
    if (!o.postgres.empty()) {
        connection = PostgresConnection::open(o.postgres, error);
        storage = "PostgreSQL";
    } else {
        const std::string file = o.dataDir + "/scores.sqlite3";
        connection = SqliteConnection::open(file, error);
        storage = "SQLite " + file;
    }
    if (!connection) {
        return fail(error);
    }
    auto store = ScoreStore::open(std::move(connection), error);
    if (!store) {
        return fail(error);
    }

    ListenerDef listen{.address = o.bind, .port = o.port, .tls = !o.http, .threads = o.threads};
    listen.stopOnSignals = true;
    std::string certificateNote;
    if (!o.http) {
        if (!o.certFile.empty()) {
            listen.certFile = o.certFile;
            listen.keyFile = o.keyFile;
        } else {
            LocalCertificate local;
            if (!ensureLocalCertificate(o.dataDir, local, error)) {
                return fail(error);
            }
            listen.certFile = local.certFile;
            listen.keyFile = local.keyFile;
            certificateNote =
                "arena-server: certificate for localhost made for local use: " + local.certFile +
                " (clients trust it with ARENA_HTTP_CA_FILE)\n";
        }
    }

    Router router(RouterDef{.rateLimit = {.perSecond = o.rateLimit, .burst = 4 * o.rateLimit}});
    LeaderboardService leaderboard(*store, LeaderboardDef{.secret = o.secret});
    leaderboard.addRoutes(router);

    HttpListener listener(router, listen);
    if (!listener.open(error)) {
        return fail(error);
    }
    const std::string host = o.bind.find(':') != std::string::npos ? "[" + o.bind + "]" : o.bind;
    std::printf("arena-server: listening on %s://%s:%u\n", o.http ? "http" : "https", host.c_str(),
                static_cast<unsigned>(listener.port()));
    std::printf("arena-server: storage: %s\n", storage.c_str());
    std::printf("%s", certificateNote.c_str());
    if (o.defaultSecret) {
        std::printf("arena-server: using the built-in leaderboard secret (local play only)\n");
    }
    std::fflush(stdout);
    listener.start();
    listener.wait();
    std::printf("arena-server: stopped\n");
    return 0;
}

} // namespace server
