#include <arpa/inet.h>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "content/rules/room_rules.h"
#include "platform/engine/log.h"
#include "server/http/http_listener.h"
#include "server/http/open_files.h"
#include "server/http/router.h"
#include "server/rooms/keeper_pool.h"
#include "server/rooms/redis_room_directory.h"
#include "server/rooms/room_service.h"
#include "server/rooms/room_socket.h"
#include "server/scores/leaderboard_service.h"
#include "server/scores/postgres_connection.h"
#include "server/scores/score_store.h"
#include "server/scores/sqlite_connection.h"
#include "server/server_options.h"
#include "server/tls/local_certificate.h"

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

// A program in the folder of this one.
std::string besideThisProgram(const std::string& name) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? name : (self.parent_path() / name).string();
}

// The server could not start.
int fail(const std::string& why) {
    engine::logError("start: " + why);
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
    ScoreStore::Connect connect;
    std::string storage;
    if (!o.postgres.empty()) {
        connect = [&o](bool, std::string& why) -> std::unique_ptr<SqlConnection> {
            return PostgresConnection::open(o.postgres, why);
        };
        storage = "PostgreSQL";
    } else {
        const std::string file = o.dataDir + "/scores.sqlite3";
        connect = [file](bool reader, std::string& why) -> std::unique_ptr<SqlConnection> {
            return SqliteConnection::open(file, why, reader);
        };
        storage = "SQLite " + file;
    }
    auto store = ScoreStore::open(connect, ScoreStoreDef{}, error);
    if (!store) {
        return fail(error);
    }

    const long openFiles = raiseOpenFileLimit();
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
    // The room keepers reach the rooms on a plain socket of their own on this machine: no rate
    // limit, no certificate to check against a name.
    const std::string keeperPass = o.keepers > 0 ? KeeperPool::makePass() : std::string();
    if (o.keepers > 0 && keeperPass.empty()) {
        return fail("no random source for the keepers' pass");
    }
    KeeperPool keepers(KeeperPoolDef{
        .program = o.keeperProgram.empty() ? besideThisProgram("arena-keeper") : o.keeperProgram,
        .pass = keeperPass,
        .maxProcesses = o.keepers,
        .roomsPerProcess = o.roomsPerKeeper});
    RoomServiceDef roomDef{.workers = o.roomWorkers, .rules = content::roomRules()};
    std::shared_ptr<RedisRoomDirectory> cluster;
    if (!o.redis.empty()) {
        const auto redis = parseRedisAddress(o.redis, error);
        if (!redis) {
            return fail("--redis: " + error);
        }
        if (o.publicAddress.empty() && (o.bind == "0.0.0.0" || o.bind == "::")) {
            return fail("give --public-address: clients sent here by the other servers cannot "
                        "connect to " +
                        o.bind);
        }
        cluster = std::make_shared<RedisRoomDirectory>(
            RedisDirectoryDef{.redis = *redis, .region = o.region, .password = o.redisPassword});
        roomDef.directory = cluster;
    }
    if (o.keepers > 0) {
        roomDef.keeperPass = keeperPass;
        roomDef.wantKeeper = [&keepers](const std::string& room, const std::string& region,
                                        const std::string& version) {
            keepers.want(room, region, version);
        };
    }
    RoomService rooms(std::move(roomDef));
    RoomSockets roomSockets(rooms);
    router.addSocket("/rooms", &roomSockets);
    // The keepers are this server's own processes: they wait for rooms as long as they like.
    RoomSockets keeperSockets(rooms, RoomSocketDef{.greetSeconds = 0, .idleOutsideRoomSeconds = 0});
    Router keeperRouter(RouterDef{.rateLimit = {.perSecond = 0}});
    keeperRouter.addSocket("/rooms", &keeperSockets);
    HttpListener keeperListener(
        keeperRouter, ListenerDef{.address = "127.0.0.1", .port = 0, .tls = false, .threads = 1});
    if (o.keepers > 0) {
        if (!keeperListener.open(error)) {
            return fail("the keepers' socket: " + error);
        }
        keepers.setServer("ws://127.0.0.1:" + std::to_string(keeperListener.port()) + "/rooms");
        keeperListener.start();
    }

    HttpListener listener(router, listen);
    if (!listener.open(error)) {
        return fail(error);
    }
    const ConnectionLimitsDef caps{
        .total = connectionCap(openFiles, openDescriptors(), o.maxConnections),
        .perAddress = o.maxConnectionsPerAddress};
    listener.limitConnections(caps);
    const std::string host = o.bind.find(':') != std::string::npos ? "[" + o.bind + "]" : o.bind;
    std::printf("arena-server: listening on %s://%s:%u\n", o.http ? "http" : "https", host.c_str(),
                static_cast<unsigned>(listener.port()));
    std::printf("arena-server: storage: %s\n", storage.c_str());
    std::printf("arena-server: rooms at %s://%s:%u/rooms on %d workers, %s\n",
                o.http ? "ws" : "wss", host.c_str(), static_cast<unsigned>(listener.port()),
                rooms.workerCount(),
                o.keepers > 0 ? ("up to " + std::to_string(o.keepers) + " keeper processes").c_str()
                              : "no keepers");
    std::printf("arena-server: up to %d connections (%s per address), %ld open files\n", caps.total,
                o.maxConnectionsPerAddress > 0 ? std::to_string(o.maxConnectionsPerAddress).c_str()
                                               : "any number",
                openFiles);
    std::printf("%s", certificateNote.c_str());
    if (cluster) {
        const std::string address = !o.publicAddress.empty()
                                        ? o.publicAddress
                                        : std::string(o.http ? "ws" : "wss") + "://" + host + ":" +
                                              std::to_string(listener.port()) + "/rooms";
        cluster->start(address);
        std::printf("arena-server: one of a cluster: room directory in Redis at %s, clients "
                    "sent here connect to %s, rooms of %s\n",
                    o.redis.c_str(), address.c_str(),
                    o.region.empty() ? "every region" : ("region " + o.region).c_str());
    }
    if (o.defaultSecret) {
        std::printf("arena-server: using the built-in leaderboard secret (local play only)\n");
    }
    std::fflush(stdout);
    listener.start();
    listener.wait();
    rooms.stop();
    if (cluster) {
        cluster->stop();
    }
    std::printf("arena-server: stopped\n");
    return 0;
}

} // namespace server
