// What a client is sent: its outbox emptied into the messages the network's packing makes of
// it (how those fit the limits is the codec's test), in order, and counted in the totals.
#include "server/rooms/client_outbox.h"

#include <gtest/gtest.h>

#include "platform/net/net_messages.h"
#include "server/rooms/room_client.h"

namespace {

using namespace net::wire;
using server::RoomClient;
using Bytes = std::vector<std::uint8_t>;

TEST(ClientOutbox, SendsTheOutboxAsPackedMessagesInOrderAndCountsThem) {
    const Bytes one = encode(JoinFailed{true, "full"});
    for (const std::size_t items : {std::size_t{0}, std::size_t{1}, kMaxBatchItems + 1}) {
        SCOPED_TRACE(items);
        RoomClient client;
        std::vector<Bytes> sent;
        client.send = [&sent](Bytes b) { sent.push_back(std::move(b)); };
        client.outbox.assign(items, one);
        server::OutboundTraffic traffic;
        server::shipOutbox(client, traffic);

        EXPECT_TRUE(client.outbox.empty());
        EXPECT_EQ(sent, packBatches(std::vector<Bytes>(items, one)));
        EXPECT_EQ(traffic.messages, static_cast<std::int64_t>(sent.size()));
        std::int64_t bytes = 0;
        for (const Bytes& m : sent) {
            bytes += static_cast<std::int64_t>(m.size());
        }
        EXPECT_EQ(traffic.bytes, bytes);
        // Shipped once: a second call finds nothing to send.
        server::shipOutbox(client, traffic);
        EXPECT_EQ(traffic.messages, static_cast<std::int64_t>(sent.size()));
    }
}

} // namespace
