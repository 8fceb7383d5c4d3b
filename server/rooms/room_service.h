// The room service of arena-server: the game's room hosts behind whatever transport carries
// the clients' messages (the WebSocket path "/rooms", see room_socket.h). Rooms are spread
// over worker threads, one per core by default; each worker owns a room host with its share
// of the rooms, so a room's messages are handled in order on one thread, and rooms on
// different workers never wait for each other. A client that is outside a room is moved to
// the worker that holds the room it asks for (a random join goes to the fullest open room of
// its lobby, a new room to the least busy worker), which the client never notices. In a
// cluster, a join may go to a room on another server: the client is told where (a redirect
// with a seat held for it there) and its network service goes on there by itself.
//
// Its parts: the workers (room_worker.h), where a join goes (join_routing.h), the joins a
// cluster places (cluster_placement.h), and what a client is sent (client_outbox.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/room_rules.h"
#include "server/http/rate_limiter.h"
#include "server/metrics/histogram.h"
#include "server/metrics/labelled_counter.h"
#include "server/rooms/memory_room_directory.h"
#include "server/rooms/room_directory.h"

namespace server {

struct RoomServiceDef {
    int workers = 0; // 0: one per core
    net::RoomRules rules;
    // Room keepers: the pass they greet with (empty: none), and where to ask for one when a
    // room is made (called on a worker thread; false when none is free, see RoomHostDef).
    std::string keeperPass;
    std::function<bool(const std::string& room, const std::string& region,
                       const std::string& gameVersion)>
        wantKeeper;
    float keeperWaitSeconds = 10;
    // Rooms the clients of one address may make (a burst, then so many a second; perSecond 0:
    // no bound): a room costs the server a keeper's place, so one address filling them would
    // leave every other player without a room, while players who fill rooms first seldom make
    // one at all.
    RateLimitDef roomsPerAddress{.perSecond = 0};
    // Where the rooms are listed: empty for this server's own, in memory; a directory shared
    // with other servers (see redis_room_directory.h) makes this server one of a cluster.
    std::shared_ptr<RoomDirectory> directory;
};

class RoomService {
public:
    explicit RoomService(RoomServiceDef def);
    ~RoomService(); // stop()
    // Stops the workers (and a cluster's directory): nothing more goes to the clients. Before the
    // transport goes, so that no worker hands a message to a connection whose network loop is being
    // torn down.
    void stop();
    RoomService(const RoomService&) = delete;
    RoomService& operator=(const RoomService&) = delete;

    // A client's connection. `send` takes each message for the client, `close` is called
    // when the service closes the connection itself (after "disconnected" went through
    // `send`); both are called on a worker thread.
    using Send = std::function<void(std::vector<std::uint8_t>)>;
    // `address` is the client's (its IP address), which bounds the rooms it makes; empty for
    // a client of this machine's own that is not bounded.
    int open(Send send, std::function<void()> close, std::string address = {});
    // One WebSocket message from the client; from any thread, in the order they came.
    void receive(int connection, std::vector<std::uint8_t> bytes);
    // The transport's link went (the client left or was cut off).
    void closed(int connection);
    // Whether the connection's client is in a room now; from any thread.
    bool inRoom(int connection) const;
    // Returns once the workers have handled what was handed to them before the call, and
    // what that handed on in turn (a client moved between workers, a message forwarded after
    // it), and have sent what came of it. While the service runs; for tests and the fuzzer,
    // which check what came of it.
    void settle();

    // A clean shutdown: from now on no client joins a room of this server, and the rooms in
    // play go on. A server of a cluster leaves the shared directory at once, so that its
    // random joins and unnamed creations (and the other servers' joins) go to the other
    // servers; any other join is answered ConnectFailed with MaxCcuReached (this server takes
    // no more players).
    void drain();
    bool draining() const;

    const RoomDirectory& directory() const { return *directory_; }
    int workerCount() const;
    // Time from a client's message coming in to its room host having handled it (and handed
    // what it relays to the other clients' outboxes).
    const Histogram& messageSeconds() const;
    // Requests the room hosts refused as breaking their rules, by the kind of request.
    const LabelledCounter& refusals() const;
    struct Totals {
        std::int64_t connections = 0; // open now
        std::int64_t messagesIn = 0;
        std::int64_t bytesIn = 0;
        std::int64_t messagesOut = 0;
        std::int64_t bytesOut = 0;
    };
    Totals totals() const;

private:
    struct Impl;
    std::shared_ptr<RoomDirectory> directory_;
    std::unique_ptr<Impl> impl_;
};

} // namespace server
