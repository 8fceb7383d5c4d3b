// What the room service sends a client: the messages its host had for it during a worker's
// tasks, gathered in the client's outbox and sent as batches (one WebSocket message each), as
// few as the message limits allow, so that what comes in a burst leaves in one message.
#pragma once

#include <atomic>
#include <cstdint>

namespace server {

struct RoomClient;

// What left the service, for its totals.
struct OutboundTraffic {
    std::atomic<std::int64_t> messages{0};
    std::atomic<std::int64_t> bytes{0};
};

// Sends what the client's outbox holds and empties it. Only the worker holding the client
// touches its outbox.
void shipOutbox(RoomClient& client, OutboundTraffic& traffic);

} // namespace server
