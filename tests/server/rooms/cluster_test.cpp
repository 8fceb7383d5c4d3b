// Several room servers sharing one directory in a Redis of the test's own: clients connected
// to different servers meet in one room (the ones on the wrong server are sent on with a seat
// held for them), rooms fill fullest first across the servers and never past their size, a
// server that stops leaves the directory within seconds, and one a client sent there cannot
// reach gets no more joins at once (once the sending server cannot reach it either), a lost
// Redis fails joins (not the rooms in play) until it is back, and a seat is only given for a
// ticket that holds one.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "../../platform/net/net_clients.h"
#include "local_room_server.h"
#include "platform/engine/log.h"
#include "platform/net/link.h"
#include "platform/net/net_messages.h"
#include "redis_session.h"
#include "server/rooms/redis_keys.h"
#include "support/arena_server_process.h"
#include "throwaway_redis.h"

using nettest::Client;
using roomtest::LocalRoomServer;
using roomtest::RedisSession;
using roomtest::ThrowawayRedis;
namespace keys = server::redis_keys;

namespace {

using Clock = std::chrono::steady_clock;

// Runs frames on the clients until `done` holds, for at most `seconds` of real time.
bool until(const std::vector<Client*>& clients, const std::function<bool()>& done,
           double seconds = 15) {
    // Real time, not frame time, because the servers work on their own while the clients just move
    // when frames are run. A client left out of the list stands still.
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        nettest::frames(clients);
        if (done()) {
            return true;
        }
        // The short pause leaves the servers time to work instead of spinning through frames that
        // have nothing new to read.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

bool has(const std::vector<std::string>& events, const std::string& e) {
    return std::find(events.begin(), events.end(), e) != events.end();
}

// A cluster of `n` servers on one Redis.
struct Cluster {
    // Declared before the servers and therefore destroyed after them, so they shut down while
    // their Redis still exists.
    ThrowawayRedis redis;
    std::vector<std::unique_ptr<LocalRoomServer>> servers;

    // `readEachOther`: returns once every server has read all of them from the directory;
    // else once each is in it (joins through it are placed). `expiryMs`: how long a server's
    // entries outlive its last refresh.
    bool start(int n, std::string& why, bool readEachOther = true, int expiryMs = 3000) {
        if (!redis.start()) {
            why = "redis-server did not start: " + redis.output();
            return false;
        }
        for (int i = 0; i < n; ++i) {
            roomtest::LocalRoomServerDef def;
            def.workers = 2;
            def.redis = redis.address();
            def.expiryMs = expiryMs;
            def.router.rateLimit.perSecond = 0; // a crowd from one address
            servers.push_back(std::make_unique<LocalRoomServer>(def));
            if (!servers.back()->opened || !servers.back()->cluster) {
                why = "a server did not open: " + servers.back()->openError;
                return false;
            }
        }
        return readEachOther ? seeEachOther(n, why) : inTheDirectory(why);
    }

    bool inTheDirectory(std::string& why) {
        const auto end = Clock::now() + std::chrono::seconds(15);
        while (Clock::now() < end) {
            if (everyServer([](auto& d) { return d.reachable(); })) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        why = "the servers never reached their directory";
        return false;
    }

    // Asks each server for its own view of the shared directory and stops at the first that fails
    // the test. A server without a cluster object is passed over.
    bool everyServer(const std::function<bool(server::RedisRoomDirectory&)>& test) const {
        for (const auto& s : servers) {
            if (s->cluster && !test(*s->cluster)) {
                return false;
            }
        }
        return true;
    }

    // Waits until each server counts `n` servers, itself included: with three of them, each must
    // report 3. Without this a join could be decided by a server that does not yet know the
    // others.
    bool seeEachOther(int n, std::string& why) {
        const auto end = Clock::now() + std::chrono::seconds(15);
        while (Clock::now() < end) {
            if (everyServer(
                    [n](auto& d) { return d.reachable() && d.clusterServerCount() == n; })) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        why = "the servers never saw each other in their directory";
        return false;
    }

    void stopAll() {
        for (auto& s : servers) {
            s->stop();
        }
    }

    // Which server holds that room (-1: none).
    int holder(const std::string& room) const {
        // Looks in each server's local rooms and not in the shared directory, so the index tells
        // where the room really runs and not merely who has heard of it.
        for (std::size_t i = 0; i < servers.size(); ++i) {
            if (servers[i]->rooms.directory().find(room)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
};

#define START_CLUSTER_LASTING(cluster, n, readEachOther, expiry)                                   \
    if (!ThrowawayRedis::installed()) {                                                            \
        GTEST_SKIP() << "redis-server is not installed (" << ThrowawayRedis::kProgram << ")";      \
    }                                                                                              \
    Cluster cluster;                                                                               \
    {                                                                                              \
        std::string why;                                                                           \
        ASSERT_TRUE(cluster.start(n, why, readEachOther, expiry)) << why;                          \
    }
#define START_CLUSTER_SO(cluster, n, readEachOther)                                                \
    START_CLUSTER_LASTING(cluster, n, readEachOther, server::RedisDirectoryDef{}.expiryMs)
#define START_CLUSTER(cluster, n) START_CLUSTER_SO(cluster, n, true)

// Connects to `url` and enters a room the way the match does: a random join, and a new room
// of `size` when none is found.
void enter(Client& x, const std::string& url, const std::vector<Client*>& all, int size = 10) {
    // `all` must contain x, or x gets no frames and the waits run out. The ASSERTs return from
    // this helper alone, which is why it is void.
    x.net.useRoomServer(url);
    ASSERT_TRUE(x.net.connectToRegion("eu", "1"));
    ASSERT_TRUE(until(all, [&] { return x.net.insideLobby(); })) << x.net.stateName();
    ASSERT_TRUE(x.net.joinRandomRoom());
    // A random join has two regular ends: inside a room, or back in the lobby when none was found.
    // Waiting for the room alone would time out for the first player of each cluster.
    ASSERT_TRUE(until(all, [&] {
        return x.net.inRoom() || x.net.state() == net::ClientState::JoinedLobby;
    })) << x.net.stateName();
    if (!x.net.inRoom()) {
        // No name is given, so the tests read it back with roomName().
        ASSERT_TRUE(x.net.createRoom(std::nullopt, {.maxPlayers = size}));
        ASSERT_TRUE(until(all, [&] { return x.net.inRoom(); })) << x.net.stateName();
    }
}

} // namespace

TEST(Cluster, ClientsOfDifferentServersMeetInOneRoomThroughARedirect) {
    engine::LogCapture quiet;
    START_CLUSTER(cluster, 2);
    Client a("ann"), b("bob"), c("cid");
    std::vector<Client*> all{&a, &b, &c};
    enter(a, cluster.servers[0]->url, all);
    const std::string room = a.net.roomName();
    ASSERT_TRUE(until(all, [&] {
        return cluster.everyServer([](auto& d) { return d.clusterPlayerCount() == 1; });
    })) << "every server sees the room";
    enter(b, cluster.servers[1]->url, all);
    enter(c, cluster.servers[0]->url, all);
    EXPECT_EQ(b.net.roomName(), room);
    EXPECT_EQ(c.net.roomName(), room);
    ASSERT_NE(cluster.holder(room), -1);
    // Whoever came in through another server than the room's was sent on there, once, and
    // the service's event observer heard where.
    const int holder = cluster.holder(room);
    for (auto [x, entry] : {std::pair{&a, 0}, std::pair{&b, 1}, std::pair{&c, 0}}) {
        SCOPED_TRACE(testing::PrintToString(x->observed));
        const std::string redirected =
            "redirected:" + cluster.servers[static_cast<std::size_t>(holder)]->url;
        EXPECT_EQ(std::count(x->observed.begin(), x->observed.end(), redirected),
                  entry == holder ? 0 : 1);
    }
    EXPECT_EQ(cluster.servers[0]->rooms.directory().roomCount() +
                  cluster.servers[1]->rooms.directory().roomCount(),
              1)
        << "one room in the whole cluster";
    ASSERT_TRUE(until(all, [&] { return a.net.players().size() == 3; }));

    // They play together: a creation and a call of one reach the others.
    engine::Entity* unit = b.net.instantiate("Unit", {1, 2, 0}, {}, 0, {3});
    const int id = unit->getComponent<net::NetworkView>()->viewId();
    ASSERT_TRUE(until(all, [&] { return a.copy(id) && c.copy(id); }));
    a.view(id)->rpc("add", net::RpcTarget::All, 9);
    ASSERT_TRUE(until(all, [&] { return b.unit(id)->added.size() == 1; }));
    for (Client* x : all) {
        const auto events = x->events();
        EXPECT_EQ(std::count(events.begin(), events.end(), "joinedRoom"), 1)
            << "the game sees one join";
        EXPECT_EQ(std::count(events.begin(), events.end(), "joinedLobby"), 1);
    }
}

TEST(Cluster, RoomsFillFullestFirstAcrossServersAndNeverPastTheirSize) {
    engine::LogCapture quiet;
    START_CLUSTER(cluster, 3);
    std::vector<std::unique_ptr<Client>> owned;
    std::vector<Client*> all;
    for (int i = 0; i < 7; ++i) {
        // The clients live on the heap, so the pointers in `all` stay valid while `owned` grows.
        owned.push_back(std::make_unique<Client>("p" + std::to_string(i)));
        all.push_back(owned.back().get());
    }
    // One at a time, each through the next server, with rooms of three.
    for (int i = 0; i < 7; ++i) {
        // The entry servers go 0, 1, 2, 0, 1, 2, 0, so players of one room come in through
        // different servers.
        enter(*all[static_cast<std::size_t>(i)],
              cluster.servers[static_cast<std::size_t>(i % 3)]->url, all, 3);
        // The next player waits until each server counts all who came before. That makes the order
        // of filling certain: players 0 to 2 fill the first room, 3 to 5 the second, and 6 opens
        // the third.
        ASSERT_TRUE(until(all,
                          [&] {
                              return cluster.everyServer(
                                  [&](auto& d) { return d.clusterPlayerCount() == i + 1; });
                          }))
            << "every server sees the " << i + 1 << " players";
    }
    std::map<std::string, int> rooms;
    for (Client* x : all) {
        ++rooms[x->net.roomName()];
    }
    ASSERT_EQ(rooms.size(), 3u) << "three rooms of three, three and one";
    std::vector<int> sizes;
    for (const auto& [name, n] : rooms) {
        sizes.push_back(n);
        EXPECT_NE(cluster.holder(name), -1);
    }
    // The map is ordered by room name, so the sizes are sorted before they are compared.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int>{1, 3, 3}));
}

// A crowd that joins through three servers, each joining as the match does, fills rooms of ten
// in turn: as many rooms as it needs, none past ten. `readEachOther` false: the crowd comes
// the moment the servers are in the directory, before any has read the others.
namespace {

void crowdFillsRoomsInTurn(bool readEachOther) {
    engine::LogCapture quiet;
    START_CLUSTER_SO(cluster, 3, readEachOther);
    constexpr int kCrowd = 30;
    std::vector<std::unique_ptr<Client>> owned;
    std::vector<Client*> all;
    for (int i = 0; i < kCrowd; ++i) {
        owned.push_back(std::make_unique<Client>("p" + std::to_string(i)));
        all.push_back(owned.back().get());
        all.back()->net.useRoomServer(cluster.servers[static_cast<std::size_t>(i % 3)]->url);
        ASSERT_TRUE(all.back()->net.connectToRegion("eu", "1"));
    }
    ASSERT_TRUE(until(all, [&] {
        return std::all_of(all.begin(), all.end(), [](Client* x) { return x->net.insideLobby(); });
    }));
    for (Client* x : all) {
        ASSERT_TRUE(x->net.joinRandomRoom());
    }
    // As the match does: a new room of ten for a random join that found none.
    ASSERT_TRUE(until(
        all,
        [&] {
            bool in = true;
            for (Client* x : all) {
                if (!x->net.inRoom() && x->net.state() == net::ClientState::JoinedLobby) {
                    EXPECT_TRUE(x->net.createRoom(std::nullopt, {.maxPlayers = 10}));
                }
                in = in && x->net.inRoom();
            }
            return in;
        },
        30))
        << "every one of the crowd gets a room: " << [&] {
               std::string out;
               for (Client* x : all) {
                   if (!x->net.inRoom()) {
                       out += x->net.nickname() + " " + x->net.stateName() + ";";
                       for (const auto& e : x->events()) {
                           out += " " + e;
                       }
                       out += "\n";
                   }
               }
               return out;
           }();
    std::map<std::string, int> rooms;
    for (Client* x : all) {
        ++rooms[x->net.roomName()];
        EXPECT_EQ(x->net.state(), net::ClientState::Joined);
    }
    for (const auto& [name, n] : rooms) {
        EXPECT_LE(n, 10) << name;
        EXPECT_NE(cluster.holder(name), -1) << name;
        ASSERT_TRUE(until(all,
                          [&] {
                              for (Client* x : all) {
                                  if (x->net.roomName() == name) {
                                      return static_cast<int>(x->net.players().size()) == n;
                                  }
                              }
                              return false;
                          }))
            << "the room's own count agrees: " << name;
    }
    EXPECT_EQ(rooms.size(), 3u) << "rooms fill before new ones open: " << [&] {
        std::string out;
        for (const auto& [name, n] : rooms) {
            out += name + "=" + std::to_string(n) + " ";
        }
        return out;
    }();
}

} // namespace

TEST(Cluster, ACrowdJoiningAtOnceThroughThreeServersFillsRoomsOfTenAndNoMore) {
    crowdFillsRoomsInTurn(true);
}

TEST(Cluster, ACrowdThroughServersThatHaveNotReadEachOtherYetFillsRoomsInTurnAllTheSame) {
    crowdFillsRoomsInTurn(false);
}

// A server's entries lapse by Redis's own expiry, counted from its last refresh: a server
// that stops leaves nothing there once its expiry has passed since then, in Redis's clock,
// however late this machine looks; the other servers stop offering its rooms as they next
// read the directory.
TEST(Cluster, AStoppedServersRoomsLeaveTheDirectoryOnceItsLastRefreshLapses) {
    engine::LogCapture quiet;
    START_CLUSTER(cluster, 2);
    Client a("ann");
    std::vector<Client*> all{&a};
    enter(a, cluster.servers[0]->url, all);
    const int holder = cluster.holder(a.net.roomName());
    ASSERT_NE(holder, -1);
    const int other = 1 - holder;
    auto& survivor = *cluster.servers[static_cast<std::size_t>(other)]->cluster;
    ASSERT_TRUE(until(all, [&] { return survivor.clusterRoomCount() == 1; }));
    const std::string id = cluster.servers[static_cast<std::size_t>(holder)]->cluster->serverId();
    roomtest::RedisSession redis(cluster.redis.socketPath());
    ASSERT_TRUE(redis.connected());

    const auto connected = [&] {
        return redis.run({"CLIENT", "LIST"}).text().find("name=" + keys::connection(id) + " ") !=
               std::string::npos;
    };
    ASSERT_TRUE(connected()) << "the server's connection goes by its name in Redis";
    cluster.servers[static_cast<std::size_t>(holder)]->stop();
    // A refresh it sent before it stopped may still wait in Redis (one whose answer came too
    // late for it): its connection leaves Redis's client list only once all it sent is applied.
    ASSERT_TRUE(until(all, [&] { return !connected(); }))
        << "the stopped server's connection is still open in Redis";
    // When each of its entries lapses, read at one moment of Redis's clock: its place among
    // the servers (the others drop it then), its record, its rooms and its room's name.
    const std::vector<std::string> entries{keys::server(id), keys::rooms(id),
                                           keys::name(a.net.roomName())};
    const RedisSession::Reply read =
        redis.run({"EVAL",
                   "local t = redis.call('TIME')\n"
                   "local out = {tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000),\n"
                   "             tonumber(redis.call('ZSCORE', KEYS[1], ARGV[1]) or -1)}\n"
                   "for i = 2, #KEYS do out[#out + 1] = redis.call('PTTL', KEYS[i]) end\n"
                   "return out",
                   "4", keys::kServers, entries[0], entries[1], entries[2], id});
    ASSERT_EQ(read.texts.size(), 5u) << read.text();
    const long long stoppedMs = std::stoll(read.texts[0]);
    long long lapseMs = std::stoll(read.texts[1]);
    for (std::size_t i = 2; i < read.texts.size(); ++i) {
        if (const long long ttl = std::stoll(read.texts[i]); ttl >= 0) {
            lapseMs = std::max(lapseMs, stoppedMs + ttl);
        }
    }
    EXPECT_LE(lapseMs - stoppedMs, server::RedisDirectoryDef{}.expiryMs)
        << "its last refresh came before it stopped, with the expiry from then";
    ASSERT_TRUE(until(
        all, [&] { return redis.nowMs() > lapseMs; }, 30));
    EXPECT_EQ(redis.run({"EXISTS", entries[0], entries[1], entries[2]}).integer, 0)
        << "nothing of it is left in Redis once its expiry has passed";
    const RedisSession::Reply servers =
        redis.run({"ZRANGEBYSCORE", keys::kServers, std::to_string(redis.nowMs()), "+inf"});
    EXPECT_EQ(std::count(servers.texts.begin(), servers.texts.end(), id), 0)
        << "nor among the live servers";
    ASSERT_TRUE(until(
        all, [&] { return survivor.clusterRoomCount() == 0; }, 30))
        << "the survivor still lists its room";
    ASSERT_TRUE(until(all, [&] { return a.net.state() == net::ClientState::Disconnected; }));

    // New joins go to the survivor.
    Client b("bob");
    enter(b, cluster.servers[static_cast<std::size_t>(other)]->url, {&b});
    EXPECT_EQ(cluster.holder(b.net.roomName()), other);
}

// Its entries outlast the test: whatever happens before they lapse is not their lapse.
constexpr int kLongExpiryMs = 120000;

// A room made by a client through the first server, once every server sees its player: the
// room's server (-1: none).
int roomSeenByAll(Cluster& cluster, Client& a, const std::vector<Client*>& all) {
    enter(a, cluster.servers[0]->url, all);
    const int holder = cluster.holder(a.net.roomName());
    const bool seen = until(all, [&] {
        return cluster.everyServer([](auto& d) { return d.clusterPlayerCount() == 1; });
    });
    return seen ? holder : -1;
}

bool listed(RedisSession& redis, const std::string& id) {
    return !redis.run({"ZSCORE", keys::kServers, id}).text().empty();
}

TEST(Cluster, AKilledServerGetsNoMoreJoinsFromTheFirstJoinThatFindsItGone) {
    engine::LogCapture quiet;
    START_CLUSTER_LASTING(cluster, 2, true, kLongExpiryMs);
    Client a("ann"), c("cid"), d("dee");
    std::vector<Client*> all{&a, &c, &d};
    const int holder = roomSeenByAll(cluster, a, all);
    ASSERT_NE(holder, -1);
    const int other = 1 - holder;
    auto& dead = *cluster.servers[static_cast<std::size_t>(holder)];
    const std::string deadId = dead.cluster->serverId();
    const std::string deadUrl = dead.url;
    const std::string survivor = cluster.servers[static_cast<std::size_t>(other)]->url;
    RedisSession redis(cluster.redis.socketPath());
    ASSERT_TRUE(redis.connected());
    dead.stop(); // as if killed: its entries stay until they lapse

    // Sent to the dead server's room, it comes back, finds no room with space and makes one
    // on the survivor; the game sees one lobby and no lost connection.
    enter(c, survivor, all);
    EXPECT_EQ(cluster.holder(c.net.roomName()), other);
    EXPECT_TRUE(has(c.observed, "redirected:" + deadUrl)) << testing::PrintToString(c.observed);
    const auto events = c.events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "joinedLobby"), 1)
        << testing::PrintToString(events);
    for (const std::string& e : c.observed) {
        EXPECT_EQ(e.rfind("disconnected", 0), std::string::npos) << e;
    }
    EXPECT_FALSE(listed(redis, deadId)) << "dropped from the servers joins are placed on";
    EXPECT_EQ(redis.run({"EXISTS", keys::server(deadId)}).integer, 1)
        << "while its entries are still there: dropped, not lapsed";

    // The next join goes straight to the survivor, into that room.
    enter(d, survivor, all);
    EXPECT_EQ(d.net.roomName(), c.net.roomName());
    EXPECT_FALSE(has(d.observed, "redirected:" + deadUrl)) << testing::PrintToString(d.observed);
}

TEST(Cluster, AServerThatTakesNoConnectionsIsDroppedUntilItsNextRefresh) {
    engine::LogCapture quiet;
    START_CLUSTER_LASTING(cluster, 2, true, kLongExpiryMs);
    Client a("ann"), c("cid");
    std::vector<Client*> all{&a, &c};
    const int holder = roomSeenByAll(cluster, a, all);
    ASSERT_NE(holder, -1);
    const int other = 1 - holder;
    // The room's server still refreshes its entries, but takes no connections any more.
    auto& deaf = *cluster.servers[static_cast<std::size_t>(holder)];
    const std::string deafId = deaf.cluster->serverId();
    deaf.listener->stop();
    deaf.listener.reset();
    RedisSession redis(cluster.redis.socketPath());
    ASSERT_TRUE(redis.connected());
    c.net.useRoomServer(cluster.servers[static_cast<std::size_t>(other)]->url);
    ASSERT_TRUE(c.net.connectToRegion("eu", "1"));
    ASSERT_TRUE(until(all, [&] { return c.net.insideLobby(); }));
    c.events();
    ASSERT_TRUE(c.net.joinRandomRoom());
    // Sent there and back, and told there is no room: the only one is on that server, where
    // this join does not go again even once a refresh has put it back.
    ASSERT_TRUE(until(all, [&] { return c.net.state() == net::ClientState::JoinedLobby; }))
        << c.net.stateName();
    EXPECT_TRUE(has(c.observed, "redirected:" + deaf.url)) << testing::PrintToString(c.observed);
    EXPECT_TRUE(has(c.events(), "randomJoinFailed"));
    // Alive all the same: its next refresh puts it back.
    EXPECT_TRUE(until(all, [&] { return listed(redis, deafId); }));
    cluster.stopAll(); // before the log is read: its lines come from their threads
    EXPECT_EQ(std::count_if(quiet.lines().begin(), quiet.lines().end(),
                            [&](const std::string& line) {
                                return line.find("server " + deafId + " at " + deaf.url +
                                                 " answers neither") != std::string::npos;
                            }),
              1)
        << "the survivor says once that it dropped it";
}

TEST(Cluster, WithRedisGoneRoomsPlayOnAndJoinsFailUntilItIsBack) {
    engine::LogCapture quiet;
    START_CLUSTER(cluster, 2);
    Client a("ann"), b("bob"), c("cid");
    std::vector<Client*> all{&a, &b, &c};
    enter(a, cluster.servers[0]->url, all);
    // Bob must find Ann's room through the other server, so both servers have to list it before he
    // joins.
    ASSERT_TRUE(until(all, [&] {
        return cluster.everyServer([](auto& d) { return d.clusterPlayerCount() == 1; });
    }));
    enter(b, cluster.servers[1]->url, all);
    ASSERT_EQ(b.net.roomName(), a.net.roomName());
    engine::Entity* unit = a.net.instantiate("Unit", {1, 2, 0}, {}, 0, {});
    const int id = unit->getComponent<net::NetworkView>()->viewId();
    ASSERT_TRUE(until(all, [&] { return b.copy(id) != nullptr; }));

    cluster.redis.stop();
    // Waits for both servers to notice, so that the join below meets a server that knows Redis is
    // gone and not one still finding out.
    ASSERT_TRUE(until(all, [&] {
        return cluster.everyServer([](auto& d) { return !d.reachable(); });
    })) << "the servers notice";
    c.net.useRoomServer(cluster.servers[1]->url);
    ASSERT_TRUE(c.net.connectToRegion("eu", "1"));
    ASSERT_TRUE(until(all, [&] { return c.net.insideLobby(); })) << "connecting needs no Redis";
    c.events();
    ASSERT_TRUE(c.net.joinRandomRoom());
    ASSERT_TRUE(until(all, [&] { return c.net.state() == net::ClientState::JoinedLobby; }));
    // The event is connectFailed although the client keeps its connection and stays in the lobby,
    // from where it can try again later.
    EXPECT_TRUE(has(c.events(), "connectFailed:ExceptionOnConnect"));
    EXPECT_FALSE(c.net.inRoom());

    // Meanwhile the room plays on.
    ASSERT_NE(b.view(id), nullptr);
    // Bob calls on Ann's unit and she receives it, so traffic inside a room does not pass through
    // Redis.
    b.view(id)->rpc("add", net::RpcTarget::All, 4);
    ASSERT_TRUE(until(all, [&] { return a.unit(id) && a.unit(id)->added.size() == 1; }));
    EXPECT_TRUE(a.net.inRoom());
    EXPECT_TRUE(b.net.inRoom());

    // The servers got the address once, when they were built, so the restarted Redis has to come
    // back at that same address for them to find it.
    ASSERT_TRUE(cluster.redis.start()) << cluster.redis.output();
    ASSERT_TRUE(until(all, [&] {
        return cluster.everyServer([](auto& d) { return d.reachable(); });
    })) << "the servers find it again";
    // Being reachable is not enough for Cid's join: the directory must show the room with both its
    // players again, or he would be told that there is none.
    ASSERT_TRUE(until(all, [&] {
        return cluster.everyServer([](auto& d) { return d.clusterPlayerCount() == 2; });
    }));
    ASSERT_TRUE(c.net.joinRandomRoom());
    ASSERT_TRUE(until(all, [&] { return c.net.inRoom(); })) << c.net.stateName();
    EXPECT_EQ(c.net.roomName(), a.net.roomName());
}

namespace {

// A raw connection to a server: what a modified client could send.
struct RawClient {
    std::unique_ptr<net::Link> link;
    // Messages stay here in order of arrival and are not removed, so a second wait for the same
    // kind finds the first one again.
    std::vector<net::wire::Message> got;

    explicit RawClient(const std::string& url) : link(net::connectTo(url)) {}
    void send(const net::wire::Message& m) { link->send(net::wire::encode(m)); }
    template <class M> int count() const {
        return static_cast<int>(std::count_if(
            got.begin(), got.end(), [](const auto& m) { return std::holds_alternative<M>(m); }));
    }
    // Waits until `n` messages of that kind have come.
    template <class M> bool waitForCount(int n, double seconds = 15) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (count<M>() < n && Clock::now() < end) {
            take();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return count<M>() >= n;
    }
    void take() {
        for (auto& bytes : link->take().messages) {
            auto m = net::wire::decode(bytes);
            if (!m) {
                continue;
            }
            if (auto* batch = std::get_if<net::wire::Batch>(&*m)) {
                for (auto& item : batch->items) {
                    if (auto inner = net::wire::decode(item)) {
                        got.push_back(*inner);
                    }
                }
            } else {
                got.push_back(*m);
            }
        }
    }
    // Waits for a message of that kind; everything that came is kept in `got`.
    template <class M> const M* waitFor(double seconds = 15) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            take();
            for (const auto& m : got) {
                if (auto* found = std::get_if<M>(&m)) {
                    return found;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return nullptr;
    }
};

} // namespace

TEST(Cluster, ASeatIsGivenOnlyForATicketThatHoldsOneOnceAndAtItsServer) {
    engine::LogCapture quiet;
    START_CLUSTER(cluster, 2);
    Client a("ann");
    std::vector<Client*> all{&a};
    enter(a, cluster.servers[0]->url, all);
    const int holder = cluster.holder(a.net.roomName());
    const int other = 1 - holder;
    ASSERT_TRUE(until(all, [&] {
        return cluster.everyServer([](auto& d) { return d.clusterPlayerCount() == 1; });
    }));

    // A forged ticket at the room's server: no seat.
    RawClient forger(cluster.servers[static_cast<std::size_t>(holder)]->url);
    forger.send(net::wire::Hello{"eu", "1", ""});
    forger.send(net::wire::ClaimSeat{std::string(net::wire::kTicketLength, 'a'), "eve", {}});
    const auto* refused = forger.waitFor<net::wire::JoinFailed>();
    ASSERT_NE(refused, nullptr);
    EXPECT_NE(refused->reason.find("no seat"), std::string::npos) << refused->reason;
    // A second forged claim: its answer comes after anything the first one could bring.
    forger.send(net::wire::ClaimSeat{std::string(net::wire::kTicketLength, 'b'), "eve", {}});
    ASSERT_TRUE(forger.waitForCount<net::wire::JoinFailed>(2));
    EXPECT_EQ(forger.count<net::wire::Joined>(), 0);

    // A real ticket, from a random join at the other server, claimed first at the wrong
    // server: refused there, and spent.
    RawClient sent(cluster.servers[static_cast<std::size_t>(other)]->url);
    sent.send(net::wire::Hello{"eu", "1", ""});
    sent.send(net::wire::JoinRandom{"bob", {}});
    const auto* redirect = sent.waitFor<net::wire::Redirect>();
    ASSERT_NE(redirect, nullptr);
    EXPECT_EQ(redirect->address, cluster.servers[static_cast<std::size_t>(holder)]->url)
        << "the address the room's server registered";
    EXPECT_EQ(redirect->room, a.net.roomName());
    const std::string ticket = redirect->ticket;
    RawClient wrong(cluster.servers[static_cast<std::size_t>(other)]->url);
    wrong.send(net::wire::Hello{"eu", "1", ""});
    wrong.send(net::wire::ClaimSeat{ticket, "bob", {}});
    ASSERT_NE(wrong.waitFor<net::wire::JoinFailed>(), nullptr);
    RawClient late(cluster.servers[static_cast<std::size_t>(holder)]->url);
    late.send(net::wire::Hello{"eu", "1", ""});
    late.send(net::wire::ClaimSeat{ticket, "bob", {}});
    ASSERT_NE(late.waitFor<net::wire::JoinFailed>(), nullptr) << "a ticket is good once";
    ASSERT_TRUE(until(all, [&] { return a.net.players().size() == 1; }));

    // And an honest claim gets the seat.
    RawClient honest(cluster.servers[static_cast<std::size_t>(other)]->url);
    honest.send(net::wire::Hello{"eu", "1", ""});
    honest.send(net::wire::JoinRandom{"cid", {}});
    const auto* again = honest.waitFor<net::wire::Redirect>();
    ASSERT_NE(again, nullptr);
    RawClient arrived(again->address);
    arrived.send(net::wire::Hello{"eu", "1", ""});
    arrived.send(net::wire::ClaimSeat{again->ticket, "cid", {}});
    const auto* joined = arrived.waitFor<net::wire::Joined>();
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->room, a.net.roomName());
}

TEST(Cluster, AClientSayingAServerDidNotAnswerIsBelievedOnlyWhenThisServerFindsItSoToo) {
    engine::LogCapture quiet;
    START_CLUSTER(cluster, 2);
    RedisSession redis(cluster.redis.socketPath());
    ASSERT_TRUE(redis.connected());
    const std::string aliveId = cluster.servers[1]->cluster->serverId();
    // A server that answers, and an address no server of the cluster registered.
    for (const std::string& address :
         {cluster.servers[1]->url, std::string("ws://127.0.0.1:1/rooms")}) {
        SCOPED_TRACE(address);
        RawClient liar(cluster.servers[0]->url);
        liar.send(net::wire::Hello{"eu", "1", ""});
        liar.send(net::wire::RedirectFailed{address, std::string(net::wire::kTicketLength, 'c')});
        liar.send(net::wire::JoinRandom{"eve", {}});
        // Answered after the check: no room yet, so no room with space.
        const auto* answer = liar.waitFor<net::wire::JoinFailed>();
        ASSERT_NE(answer, nullptr);
        EXPECT_TRUE(listed(redis, aliveId));
    }
    cluster.stopAll();
    for (const std::string& line : quiet.lines()) {
        EXPECT_EQ(line.find("answers neither"), std::string::npos) << line;
    }
}

TEST(Cluster, TwoArenaServerProgramsOnOneRedisShareTheirRooms) {
    engine::LogCapture quiet;
    if (!ThrowawayRedis::installed()) {
        GTEST_SKIP() << "redis-server is not installed (" << ThrowawayRedis::kProgram << ")";
    }
    ThrowawayRedis redis;
    ASSERT_TRUE(redis.start()) << redis.output();
    testing_support::ArenaServerProcess one, two;
    for (auto* s : {&one, &two}) {
        ASSERT_TRUE(s->start(
            ARENA_SERVER_PROGRAM,
            {.http = true,
             .extraArgs = {"--keepers", "0", "--redis", redis.address(), "--region", "eu"}}))
            << s->output();
    }
    const std::string urlOne = "ws://127.0.0.1:" + std::to_string(one.port()) + "/rooms";
    const std::string urlTwo = "ws://127.0.0.1:" + std::to_string(two.port()) + "/rooms";
    Client a("ann"), b("bob");
    std::vector<Client*> all{&a, &b};
    enter(a, urlOne, all);
    // Right after, through the other server: the join finds the room in the directory as it
    // is, whatever that server last read of it.
    enter(b, urlTwo, all);
    EXPECT_EQ(b.net.roomName(), a.net.roomName());
    ASSERT_TRUE(until(all, [&] { return a.net.players().size() == 2; }));

    // A client of another region finds no server for it.
    Client c("cid");
    c.net.useRoomServer(urlOne);
    ASSERT_TRUE(c.net.connectToRegion("us", "1"));
    ASSERT_TRUE(until({&c}, [&] { return c.net.insideLobby(); }));
    c.events();
    ASSERT_TRUE(c.net.joinRandomRoom());
    ASSERT_TRUE(until({&c}, [&] { return c.net.state() == net::ClientState::JoinedLobby; }));
    EXPECT_TRUE(has(c.events(), "connectFailed:InvalidRegion"));

    // A malformed address is refused before anything starts.
    testing_support::ChildProcess bad;
    ASSERT_TRUE(bad.start({ARENA_SERVER_PROGRAM, "--http", "--redis", "localhost"}));
    EXPECT_NE(bad.waitExit(), 0);
    EXPECT_NE(bad.output().find("HOST:PORT"), std::string::npos) << bad.output();
}

TEST(Cluster, ARedisWithAPasswordTakesTheServersThatGiveIt) {
    engine::LogCapture quiet;
    if (!ThrowawayRedis::installed()) {
        GTEST_SKIP() << "redis-server is not installed (" << ThrowawayRedis::kProgram << ")";
    }
    ThrowawayRedis redis;
    ASSERT_TRUE(redis.start("pw-of-this-test")) << redis.output();
    roomtest::LocalRoomServerDef def;
    def.workers = 1;
    def.redis = redis.address();
    def.redisPassword = "pw-of-this-test";
    LocalRoomServer knows(def);
    def.redisPassword = "";
    LocalRoomServer doesNot(def);
    // Both servers open, also the one without the password: a Redis that turns a server away does
    // not keep it from starting and shows only when someone joins.
    ASSERT_TRUE(knows.opened && doesNot.opened);
    Client a("ann"), b("bob");
    std::vector<Client*> all{&a, &b};
    enter(a, knows.url, all);
    EXPECT_TRUE(knows.cluster->reachable());
    b.net.useRoomServer(doesNot.url);
    ASSERT_TRUE(b.net.connectToRegion("eu", "1"));
    ASSERT_TRUE(until(all, [&] { return b.net.insideLobby(); }));
    b.events();
    ASSERT_TRUE(b.net.joinRandomRoom());
    ASSERT_TRUE(until(all, [&] { return b.net.state() == net::ClientState::JoinedLobby; }));
    EXPECT_TRUE(has(b.events(), "connectFailed:ExceptionOnConnect"));
    // Redis is running and serves the other server, so reachable() stands for a directory that can
    // be used and not just for a port that answers.
    EXPECT_FALSE(doesNot.cluster->reachable());
}

// A server that drains before it stops takes itself out of the directory at once (here its
// entries would otherwise outlive it by a minute), its room plays on, and a random join asked
// of it goes to a room of another server.
TEST(Cluster, ADrainingServerLeavesTheDirectoryAtOnceAndSendsItsJoinsToTheOthers) {
    engine::LogCapture quiet;
    if (!ThrowawayRedis::installed()) {
        GTEST_SKIP() << "redis-server is not installed (" << ThrowawayRedis::kProgram << ")";
    }
    Cluster cluster;
    {
        std::string why;
        ASSERT_TRUE(cluster.start(2, why, true, 60000)) << why;
    }
    Client a("ann"), b("bob");
    std::vector<Client*> all{&a, &b};
    enter(a, cluster.servers[0]->url, all);
    const int holder = cluster.holder(a.net.roomName());
    ASSERT_NE(holder, -1);
    const int other = 1 - holder;
    LocalRoomServer& draining = *cluster.servers[static_cast<std::size_t>(holder)];
    auto& survivor = *cluster.servers[static_cast<std::size_t>(other)]->cluster;
    ASSERT_TRUE(until(all, [&] { return survivor.clusterRoomCount() == 1; }));

    draining.rooms.drain();
    ASSERT_TRUE(until(
        all, [&] { return survivor.clusterServerCount() == 1 && survivor.clusterRoomCount() == 0; },
        30))
        << "the drained server is still listed";
    EXPECT_TRUE(a.net.inRoom()) << "its room plays on";

    b.observed.clear();
    enter(b, draining.url, all);
    EXPECT_EQ(cluster.holder(b.net.roomName()), other);
    EXPECT_TRUE(
        has(b.observed, "redirected:" + cluster.servers[static_cast<std::size_t>(other)]->url));
    EXPECT_TRUE(a.net.inRoom());
}
