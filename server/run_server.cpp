/*
 * Runs the server from start to stop in one blocking call. runServer checks the options, opens the
 * score store, builds the router and its services, opens the listener, adds the routes that need
 * it, prints what is served and only then lets the public listener answer. It then waits for a
 * signal and takes things down in order: no new connections, rooms drained, requests finished,
 * then rooms, cluster and listener stopped. Nearly everything is a local of that function and the
 * handlers keep references to these locals, so the order of declarations and of the stop calls
 * matters.
 */
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "content/rules/room_rules.h"
#include "platform/engine/log.h"
#include "server/health_check.h"
#include "server/host_addresses.h"
#include "server/http/http_listener.h"
#include "server/http/open_files.h"
#include "server/http/router.h"
#include "server/http/static_files.h"
#include "server/metrics/metrics_registry.h"
#include "server/page_config.h"
#include "server/rooms/keeper_pool.h"
#include "server/rooms/redis_room_directory.h"
#include "server/rooms/room_service.h"
#include "server/rooms/room_socket.h"
#include "server/scores/leaderboard_service.h"
#include "server/scores/postgres_connection.h"
#include "server/scores/score_store.h"
#include "server/scores/sqlite_connection.h"
#include "server/server_metrics.h"
#include "server/server_options.h"
#include "server/shutdown_signals.h"
#include "server/tls/local_certificate.h"

namespace server {
namespace {

// How long requests in hand may take to be answered at the end of a drain: the listener's
// write timeout, so that only a client that stopped reading is cut off.
constexpr auto kFinishRequests = std::chrono::seconds(10);
// The least time between two progress lines of a drain; the loop itself looks at the rooms far
// more often.
constexpr auto kDrainProgress = std::chrono::seconds(5);

// A program in the folder of this one.
std::string besideThisProgram(const std::string& name) {
    // On Linux this link names the running binary, so the neighbour is found whatever the working
    // directory is. When the link cannot be read, the bare name is returned without a folder.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? name : (self.parent_path() / name).string();
}

// The server could not start.
int fail(const std::string& why) {
    // The result is 1, so a failed step can log its reason and leave runServer in one statement.
    engine::logError("start: " + why);
    return 1;
}

void say(const std::string& line) {
    // Stdout is buffered in blocks when it goes to a pipe or a file, so without the flush a drain
    // line could appear long after the moment it tells of.
    std::printf("arena-server: %s\n", line.c_str());
    std::fflush(stdout);
}

// Where players open the web game: the bound address, or this machine's addresses when it
// listens on all of them.
std::string webAddresses(const ServerOptions& o, const std::string& host, unsigned port) {
    const std::string scheme = o.http ? "http://" : "https://";
    const std::string tail = ":" + std::to_string(port) + "/";
    // The two wildcard addresses mean "every interface" and cannot be opened in a browser, so only
    // a specific bind address is shown as it is. The host passed in already has its brackets if it
    // is IPv6.
    if (o.bind != "0.0.0.0" && o.bind != "::") {
        return scheme + host + tail;
    }
    std::string out;
    for (const std::string& a : machineAddresses()) {
        // The separator goes before each address but the first, so two addresses give one line
        // with a single comma and none at the end.
        out += (out.empty() ? "" : ", ") + scheme + a + tail;
    }
    return out.empty() ? scheme + "127.0.0.1" + tail : out;
}

// Rooms in play finish, up to the drain time: the server takes no new players meanwhile.
void drainRooms(RoomService& rooms, int seconds) {
    // Has to come before the loop: while new players could still join, the count below might never
    // reach 0.
    rooms.drain();
    const auto start = std::chrono::steady_clock::now();
    // Measured on the steady clock, so a change of the system time neither stretches nor shortens
    // the drain.
    const auto deadline = start + std::chrono::seconds(seconds);
    // Due at once, so the first pass already reports the players and later lines follow at
    // kDrainProgress.
    auto nextProgress = start;
    for (;;) {
        const int players = rooms.directory().playerCount();
        const int inRooms = rooms.directory().roomCount();
        const auto now = std::chrono::steady_clock::now();
        // Players decide, not rooms: a room without players holds nothing up. This is tested ahead
        // of the deadline, so a drain that empties in the last moment, or one of 0 seconds with
        // nobody playing, still counts as finished.
        if (players == 0) {
            say("draining: no player left in a room");
            return;
        }
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - now);
        // With a drain time of 0 the first pass ends here if anyone is still playing.
        if (now >= deadline) {
            say("draining: the drain time is up with " + std::to_string(players) + " players in " +
                std::to_string(inRooms) + " rooms; they are cut off");
            return;
        }
        if (now >= nextProgress) {
            // The cast cuts off the fraction, so 1 is added: 29.9 s left become 29 and are shown
            // as 30, and the line does not say 0 while there is still time.
            say("draining: " + std::to_string(players) + " players in " + std::to_string(inRooms) +
                " rooms, " + std::to_string(left.count() + 1) + " s left");
            nextProgress = now + kDrainProgress;
        }
        // The counts are polled, so the end of the last game is noticed about 50 ms late at most.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace

// Returns 0 after a shutdown by signal and 1 when a step of the start failed. The options must
// stay alive and unchanged during the call, since some handlers hold them by reference.
int runServer(const ServerOptions& o) {
    // First of all: from here on a SIGTERM or SIGINT asks for a drain.
    ShutdownSignals signals;
    // Tested before anything is written to disk, so a refused start leaves no data folder behind.
    if (o.defaultSecret && !isLoopback(o.bind)) {
        return fail("set ARENA_LEADERBOARD_SECRET before listening on " + o.bind +
                    ": the built-in secret is only good on this machine");
    }
    // With an error code the call does not throw, and a folder that already exists is no error.
    std::error_code fsError;
    std::filesystem::create_directories(o.dataDir, fsError);
    if (fsError) {
        return fail("cannot make the data folder " + o.dataDir + ": " + fsError.message());
    }

    std::string error;
    // The store gets its connections through this function and so need not know which database is
    // behind it. The flag asks for a connection that only reads; PostgreSQL connections are opened
    // alike for both.
    ScoreStore::Connect connect;
    std::string storage;
    if (!o.postgres.empty()) {
        connect = [&o](bool, std::string& why) -> std::unique_ptr<SqlConnection> {
            return PostgresConnection::open(o.postgres, why);
        };
        storage = "PostgreSQL";
    } else {
        const std::string file = o.dataDir + "/scores.sqlite3";
        // The path is captured by value because the local it comes from ends with this block,
        // before the function is first called.
        connect = [file](bool reader, std::string& why) -> std::unique_ptr<SqlConnection> {
            return SqliteConnection::open(file, why, reader);
        };
        storage = "SQLite " + file;
    }
    auto store = ScoreStore::open(connect, ScoreStoreDef{}, error);
    if (!store) {
        return fail(error);
    }

    // The limit is raised before the listeners open, and the result feeds the connection cap
    // further down.
    const long openFiles = raiseOpenFileLimit();
    ListenerDef listen{.address = o.bind, .port = o.port, .tls = !o.http, .threads = o.threads};
    std::string certificateNote;
    if (!o.http) {
        if (!o.certFile.empty()) {
            listen.certFile = o.certFile;
            listen.keyFile = o.keyFile;
        } else {
            // Reached only with TLS on and no certificate given. The note is kept for later, so
            // that it is printed among the other start lines.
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

    // The burst is four times the rate: with 5 requests per second a client may send 20 at once
    // before the rate holds it back.
    Router router(RouterDef{.rateLimit = {.perSecond = o.rateLimit, .burst = 4 * o.rateLimit}});
    LeaderboardService leaderboard(*store, LeaderboardDef{.secret = o.secret});
    leaderboard.addRoutes(router);
    // The web game's files and its config.js: no rate limit (they cost the store nothing).
    const RouteDef open{.rateLimited = false, .head = true};
    // This pointer and pageConfig are declared outside the if blocks because the handlers refer to
    // the pointers themselves for as long as the listener runs.
    std::unique_ptr<StaticFiles> web;
    // A colon marks an IPv6 address, which needs brackets in a URL or its colons would run into
    // the port's: ::1 becomes [::1].
    const std::string host = o.bind.find(':') != std::string::npos ? "[" + o.bind + "]" : o.bind;
    std::unique_ptr<PageConfig> pageConfig;
    if (!o.webDir.empty()) {
        web = StaticFiles::open(o.webDir, error);
        if (!web) {
            return fail(error + " (--web)");
        }
        // Looked for at the start, so a wrong folder stops the server here and not at a player's
        // first page.
        if (!std::filesystem::is_regular_file(web->folder() + "/index.html")) {
            return fail("no index.html in " + web->folder() +
                        " (--web wants the built web game: ./arena web builds it)");
        }
        router.setFallback([&web](const HttpRequest& r) { return web->serve(r); }, open);
    }
    // The room keepers reach the rooms on a plain socket of their own on this machine: no rate
    // limit, no certificate to check against a name.
    const std::string keeperPass = o.keepers > 0 ? KeeperPool::makePass() : std::string();
    // An empty pass is normal without keepers; with keepers it means that makePass failed, so the
    // count tells the two cases apart.
    if (o.keepers > 0 && keeperPass.empty()) {
        return fail("no random source for the keepers' pass");
    }
    // Declared ahead of the room service, whose wantKeeper refers to it: locals are destroyed in
    // reverse order, so the pool outlives the rooms.
    KeeperPool keepers(KeeperPoolDef{
        .program = o.keeperProgram.empty() ? besideThisProgram("arena-keeper") : o.keeperProgram,
        .pass = keeperPass,
        .maxProcesses = o.keepers,
        .roomsPerProcess = o.roomsPerKeeper});
    // The option counts rooms per minute and the limiter works per second. As a double, 30 per
    // minute become 0.5 per second with a burst of 5, while 2 per minute lower the burst to 2, so
    // a burst never exceeds one minute's share.
    RoomServiceDef roomDef{.workers = o.roomWorkers,
                           .rules = content::roomRules(),
                           .keeperWaitSeconds = static_cast<float>(o.keeperWaitSeconds),
                           .roomsPerAddress = {.perSecond = o.roomsPerAddressPerMinute / 60,
                                               .burst = std::min(5.0, o.roomsPerAddressPerMinute)}};
    // Stays null without Redis, and the code below tests for that. It is shared with the room
    // service and also kept here, because this function starts and stops it.
    std::shared_ptr<RedisRoomDirectory> cluster;
    if (!o.redis.empty()) {
        const auto redis = parseRedisAddress(o.redis, error);
        if (!redis) {
            return fail("--redis: " + error);
        }
        // A specific bind address can stand in for a missing public one when the server announces
        // itself below; a wildcard cannot, as it names no machine.
        if (o.publicAddress.empty() && (o.bind == "0.0.0.0" || o.bind == "::")) {
            return fail("give --public-address: clients sent here by the other servers cannot "
                        "connect to " +
                        o.bind);
        }
        cluster = std::make_shared<RedisRoomDirectory>(
            RedisDirectoryDef{.redis = *redis, .region = o.region, .password = o.redisPassword});
        roomDef.directory = cluster;
    }
    // Without keepers both fields keep their defaults, so the room service has no function to ask
    // for one.
    if (o.keepers > 0) {
        roomDef.keeperPass = keeperPass;
        roomDef.wantKeeper = [&keepers](const std::string& room, const std::string& region,
                                        const std::string& version) {
            return keepers.want(room, region, version);
        };
    }
    // The definition is moved from here, so everything put into it has to be set above this line.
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
        // The keepers' listener asks for port 0, which lets the system choose a free one. The real
        // port is known only after open(), so the pool can be told the address no earlier than
        // here.
        keepers.setServer("ws://127.0.0.1:" + std::to_string(keeperListener.port()) + "/rooms");
        keeperListener.start();
    }

    HttpListener listener(router, listen);
    // Opened here but started at the very end: the code below needs the real port, and the
    // remaining routes are added before any request is served.
    if (!listener.open(error)) {
        return fail(error);
    }
    // Worked out after the store, the keepers' socket and the public listener are open, so the
    // descriptors they hold are counted as already taken.
    const ConnectionLimitsDef caps{
        .total = connectionCap(openFiles, openDescriptors(), o.maxConnections),
        .perAddress = o.maxConnectionsPerAddress};
    listener.limitConnections(caps);
    if (web) {
        // Made only now because the fallback address needs the port the listener really got.
        pageConfig = std::make_unique<PageConfig>(
            PageConfigDef{.tls = !o.http,
                          .fallback = host + ":" + std::to_string(listener.port()),
                          .secret = o.defaultSecret ? std::string() : o.secret,
                          .settings = o.pageSettings});
        router.add(
            "/config.js", [&pageConfig](const HttpRequest& r) { return pageConfig->serve(r); },
            open);
    }

    // The operators' view, exempt from the rate limit.
    MetricsRegistry metrics;
    // The sources are passed by reference and read when the metrics are asked for, so they have to
    // live as long as the route does. The cluster is a null pointer without Redis.
    registerServerMetrics(metrics, MetricSources{.rooms = rooms,
                                                 .roomSockets = roomSockets,
                                                 .keepers = keepers,
                                                 .keeperSlots = o.keepers * o.roomsPerKeeper,
                                                 .leaderboard = leaderboard,
                                                 .listener = listener,
                                                 .router = router,
                                                 .cluster = cluster.get()});
    router.add(
        "/metrics",
        [&metrics, &o](const HttpRequest& r) { return metricsAnswer(metrics, o.metricsToken, r); },
        open);
    // Each entry is a function, so a health request sees the state of that moment. The one for
    // Redis stays empty without a cluster, which leaves nothing to ask.
    const HealthSources health{
        .storeAnswers = [&store] { return store->answers(); },
        .redisAnswers = cluster ? std::function<bool()>([&cluster] { return cluster->reachable(); })
                                : std::function<bool()>(),
        .draining = [&rooms] { return rooms.draining(); },
        .rooms = [&rooms] { return rooms.directory().roomCount(); },
        .players = [&rooms] { return rooms.directory().playerCount(); }};
    router.add(
        "/healthz", [&health](const HttpRequest&) { return healthAnswer(health); }, open);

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
        // A public address given by the operator wins; otherwise the address is put together from
        // the scheme, the bind address and the port in use.
        const std::string address = !o.publicAddress.empty()
                                        ? o.publicAddress
                                        : std::string(o.http ? "ws" : "wss") + "://" + host + ":" +
                                              std::to_string(listener.port()) + "/rooms";
        // The directory starts only now that the address other servers will hand to clients is
        // known.
        cluster->start(address);
        std::printf("arena-server: one of a cluster: room directory in Redis at %s, clients "
                    "sent here connect to %s, rooms of %s\n",
                    o.redis.c_str(), address.c_str(),
                    o.region.empty() ? "every region" : ("region " + o.region).c_str());
    }
    if (o.defaultSecret) {
        std::printf("arena-server: using the built-in leaderboard secret (local play only)\n");
    }
    if (web) {
        std::printf("arena-server: the web game at %s (from %s)\n",
                    webAddresses(o, host, listener.port()).c_str(), web->folder().c_str());
        for (const auto& [name, value] : o.pageSettings) {
            std::printf("arena-server: the page's %s comes from the environment\n", name.c_str());
        }
    }
    // One flush covers all the start lines and comes before start(), so they are out before the
    // first request is answered.
    std::fflush(stdout);
    listener.start();

    // A clean shutdown: no new connections, rooms in play finish while joins go elsewhere,
    // requests in hand are answered, then everything stops. A second signal ends it at once.
    const int signal = signals.waitForFirst();
    listener.stopAccepting();
    say(std::string(signal == SIGINT ? "SIGINT" : "SIGTERM") +
        ": draining (no new connections; rooms in play finish for up to " +
        std::to_string(o.drainSeconds) + " s; a second signal stops at once)");
    drainRooms(rooms, o.drainSeconds);
    // False means that the deadline passed with answers still under way; the shutdown goes on
    // either way.
    if (!listener.finishRequests(std::chrono::steady_clock::now() + kFinishRequests)) {
        say("some requests were still being answered after " +
            std::to_string(kFinishRequests.count()) + " s; they are cut off");
    }
    // The rooms use the cluster as their directory, so they stop before it does.
    rooms.stop();
    if (cluster) {
        cluster->stop();
    }
    // The metrics and health objects are declared after the listener and are destroyed before it,
    // while its handlers refer to them. It therefore has to be stopped here and not left to its
    // destructor.
    listener.stop();
    std::printf("arena-server: stopped\n");
    return 0;
}

} // namespace server
