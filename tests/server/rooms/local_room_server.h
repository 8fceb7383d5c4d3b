// The room service of arena-server in the test's own process, behind the server's own HTTP
// listener on 127.0.0.1 and a free port, plain (ws://) or with a test certificate (wss://);
// with a Redis address, one server of a cluster that shares its room directory there.
#pragma once

#include <memory>
#include <string>

#include "content/rules/room_rules.h"
#include "server/http/http_listener.h"
#include "server/http/router.h"
#include "server/rooms/redis_room_directory.h"
#include "server/rooms/room_service.h"
#include "server/rooms/room_socket.h"

namespace roomtest {

struct LocalRoomServerDef {
    int workers = 3;
    net::RoomRules rules;
    server::RoomSocketDef sockets;
    std::string certFile, keyFile; // wss:// when given
    server::RouterDef router;
    std::string redis;  // "unix:/path" or HOST:PORT: one of a cluster
    std::string region; // with redis: the only region it takes rooms of
    std::string redisPassword;
    int expiryMs = 3000; // with redis: how long its entries outlive its last refresh
    // Without redis: a directory of the test's own (empty: the server's own, in memory).
    std::shared_ptr<server::RoomDirectory> directory;
};

class LocalRoomServer {
public:
    explicit LocalRoomServer(LocalRoomServerDef def = {})
        : cluster(makeCluster(def)), router(def.router),
          rooms(server::RoomServiceDef{.workers = def.workers,
                                       .rules = def.rules,
                                       .directory = cluster ? cluster : def.directory}),
          sockets(rooms, def.sockets) {
        router.addSocket("/rooms", &sockets);
        const bool tls = !def.certFile.empty();
        listener = std::make_unique<server::HttpListener>(
            router, server::ListenerDef{.address = "127.0.0.1",
                                        .port = 0,
                                        .tls = tls,
                                        .certFile = def.certFile,
                                        .keyFile = def.keyFile,
                                        .threads = 2});
        std::string error;
        opened = listener->open(error);
        openError = error;
        if (opened) {
            listener->start();
            url = std::string(tls ? "wss" : "ws") +
                  "://127.0.0.1:" + std::to_string(listener->port()) + "/rooms";
            if (cluster) {
                cluster->start(url);
            }
        }
    }
    ~LocalRoomServer() { stop(); }
    void stop() {
        rooms.stop();
        if (listener) {
            listener->stop();
            listener.reset();
        }
        if (cluster) {
            cluster->stop();
        }
    }

    std::shared_ptr<server::RedisRoomDirectory> cluster;
    server::Router router;
    server::RoomService rooms;
    server::RoomSockets sockets;
    std::unique_ptr<server::HttpListener> listener;
    bool opened = false;
    std::string openError;
    std::string url;

private:
    static std::shared_ptr<server::RedisRoomDirectory> makeCluster(const LocalRoomServerDef& def) {
        if (def.redis.empty()) {
            return nullptr;
        }
        std::string error;
        const auto address = server::parseRedisAddress(def.redis, error);
        return address ? std::make_shared<server::RedisRoomDirectory>(
                             server::RedisDirectoryDef{.redis = *address,
                                                       .region = def.region,
                                                       .password = def.redisPassword,
                                                       .expiryMs = def.expiryMs})
                       : nullptr;
    }
};

} // namespace roomtest
