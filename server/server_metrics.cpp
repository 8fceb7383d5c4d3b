/*
 * Publishes the server's live state as metrics and answers the requests that read it. Registration
 * mostly stores small functions over the parts of the server, so those values are worked out when
 * the registry renders, not when they are registered. The functions hold references and pointers
 * to the parts rather than copies of them. Answering is separate: the caller is checked first, by
 * token or by loopback address, and only then is the registry rendered as the body.
 */
#include "server/server_metrics.h"

#include <algorithm>
#include <openssl/crypto.h>

#include "server/host_addresses.h"
#include "server/http/http_listener.h"
#include "server/http/router.h"
#include "server/metrics/metrics_registry.h"
#include "server/rooms/keeper_pool.h"
#include "server/rooms/redis_room_directory.h"
#include "server/rooms/room_service.h"
#include "server/rooms/room_socket.h"
#include "server/scores/leaderboard_service.h"

namespace server {
namespace {

// The whole header value is compared, so the scheme's spelling and the single space count: with
// the token abc, "Bearer abc" passes and "bearer abc" doesn't. CRYPTO_memcmp takes the same time
// wherever the bytes differ, but reads one length from both sides, so the sizes must be found
// equal first.
bool carriesToken(const HttpRequest& request, const std::string& token) {
    const std::string_view given = request.header("Authorization");
    const std::string expected = "Bearer " + token;
    return given.size() == expected.size() &&
           CRYPTO_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

} // namespace

void registerServerMetrics(MetricsRegistry& r, const MetricSources& s) {
    // A reference, so the lambdas that capture it by reference refer to the RoomService itself and
    // stay valid after this function returns.
    const RoomService& rooms = s.rooms;
    r.gauge("arena_rooms", "Rooms open on this server.",
            [&rooms] { return rooms.directory().roomCount(); });
    r.gauge("arena_players", "Players in this server's rooms (the keepers not counted).",
            [&rooms] { return rooms.directory().playerCount(); });
    // Capturing s by value copies the struct, whose reference members still name the same parts; a
    // capture by reference would dangle if the caller's struct were gone by the next scrape.
    r.gauge("arena_open_connections",
            "Connections the server holds now (HTTP and room sockets; the keepers' apart).",
            [s] { return s.listener.openConnections(); });
    r.gauge("arena_room_connections", "Clients connected to the rooms now.",
            [&rooms] { return static_cast<double>(rooms.totals().connections); });
    r.gauge("arena_keeper_processes", "Room keeper processes running.",
            [s] { return s.keepers.processCount(); });
    r.gauge("arena_keeper_rooms",
            "Rooms the keepers keep (busy), and how many more they may take (free).", "state", [s] {
                const int busy = s.keepers.roomCount();
                // With 100 slots and 30 rooms busy, free is 70; a busy count above the slots gives
                // 0, not a negative number.
                return MetricsRegistry::Samples{
                    {"busy", static_cast<double>(busy)},
                    {"free", static_cast<double>(std::max(0, s.keeperSlots - busy))}};
            });
    r.counter("arena_room_messages_total",
              "Messages the rooms took from clients (in) and sent to them (out, relayed).",
              "direction", [&rooms] {
                  // One call to totals supplies both samples, so in and out come from the same
                  // reading.
                  const RoomService::Totals t = rooms.totals();
                  return MetricsRegistry::Samples{{"in", static_cast<double>(t.messagesIn)},
                                                  {"out", static_cast<double>(t.messagesOut)}};
              });
    r.counter("arena_room_bytes_total", "Bytes of those messages.", "direction", [&rooms] {
        const RoomService::Totals t = rooms.totals();
        return MetricsRegistry::Samples{{"in", static_cast<double>(t.bytesIn)},
                                        {"out", static_cast<double>(t.bytesOut)}};
    });
    r.histogram("arena_room_message_seconds",
                "Time from a client's message arriving to its room having handled and relayed "
                "it.",
                rooms.messageSeconds());
    r.counter("arena_room_refusals_total",
              "Requests the rooms refused as breaking their rules, by the kind of request.", "rule",
              rooms.refusals());
    r.counter("arena_room_disconnects_total", "Room connections that ended, by cause.", "cause",
              s.roomSockets.disconnects());
    r.counter("arena_score_posts_total", "Leaderboard score posts, by result.", "result",
              s.leaderboard.posts());
    r.counter("arena_score_saves_total", "Match scores saved, by result.", "result",
              s.leaderboard.saves());
    r.histogram("arena_store_seconds",
                "Time of each call to the score store, waiting for it included.",
                s.leaderboard.storeSeconds());
    r.counter("arena_http_rate_limited_total", "Requests refused (429) for their address's rate.",
              [s] { return static_cast<double>(s.router.rateLimited()); });
    r.gauge("arena_draining", "1 while the server drains before it stops.",
            [&rooms] { return rooms.draining() ? 1 : 0; });
    // A server alone has a null cluster and registers neither metric, so they are absent from its
    // output rather than 0.
    if (const RedisRoomDirectory* cluster = s.cluster) {
        r.gauge("arena_cluster_redis_up", "1 while the room directory in Redis answers.",
                [cluster] { return cluster->reachable() ? 1 : 0; });
        r.gauge("arena_cluster_servers", "Servers of the cluster, as last read.",
                [cluster] { return cluster->clusterServerCount(); });
    }
}

HttpResponse metricsAnswer(const MetricsRegistry& registry, const std::string& token,
                           const HttpRequest& request) {
    // Once a token is set, loopback gives no access by itself: a request from this machine needs
    // the header too.
    const bool allowed = token.empty() ? isLoopback(request.peer) : carriesToken(request, token);
    if (!allowed) {
        return HttpResponse::text(403, token.empty()
                                           ? "metrics are for this machine only\n"
                                           : "metrics want Authorization: Bearer <token>\n");
    }
    HttpResponse response = HttpResponse::text(200, registry.render());
    response.contentType = MetricsRegistry::kContentType;
    return response;
}

} // namespace server
