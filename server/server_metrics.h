// What arena-server shows at /metrics, read from its parts at each scrape, and who may read
// it: with ARENA_METRICS_TOKEN set, a request that carries "Authorization: Bearer <token>";
// without it, a request from this machine only (a Prometheus on the same host, or a tunnel).
#pragma once

#include <string>

#include "server/http/http_message.h"

namespace server {

class HttpListener;
class KeeperPool;
class LeaderboardService;
class MetricsRegistry;
class RedisRoomDirectory;
class RoomService;
class RoomSockets;
class Router;

struct MetricSources {
    const RoomService& rooms;
    const RoomSockets& roomSockets;
    const KeeperPool& keepers;
    int keeperSlots = 0; // rooms the keepers may keep at most (0: no keepers)
    const LeaderboardService& leaderboard;
    const HttpListener& listener;
    const Router& router;
    const RedisRoomDirectory* cluster = nullptr; // a server alone: none
};

// Registers every metric of the server; what the sources name must outlive the registry.
void registerServerMetrics(MetricsRegistry& registry, const MetricSources& sources);

// GET /metrics.
HttpResponse metricsAnswer(const MetricsRegistry& registry, const std::string& token,
                           const HttpRequest& request);

} // namespace server
