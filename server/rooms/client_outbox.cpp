/*
 * A client's waiting messages are taken out in one swap, packed into batches, counted and sent in
 * order.
 */
#include "server/rooms/client_outbox.h"

#include <utility>
#include <vector>

#include "platform/net/net_messages.h"
#include "server/rooms/room_client.h"

namespace server {

void shipOutbox(RoomClient& c, OutboundTraffic& traffic) {
    std::vector<RoomClient::Bytes> items;
    items.swap(c.outbox);
    for (RoomClient::Bytes& message : net::wire::packBatches(std::move(items))) {
        ++traffic.messages;
        // The size is read before the message is moved away in the send.
        traffic.bytes += static_cast<std::int64_t>(message.size());
        c.send(std::move(message));
    }
}

} // namespace server
